/*
 * Reads the run's key pair from a file and fetches JSON from the backend. Both helpers report
 * failure through an empty result, nullopt or a null JSON value, so callers test the value they
 * get.
 */
#include "apps/sample_game/scenarios/RunBackend.h"

#include <fstream>
#include <memory>

#include "platform/base/Text.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/net/WebRequest.h"

namespace sample {

std::optional<KeyPair> ReadRunKeyPair() {
    const auto path = platform::LaunchArguments().Get("analytics_key_file");
    if (!path)
        return std::nullopt;
    std::ifstream in(*path);
    KeyPair pair;
    // A file that cannot be opened leaves both strings empty, and the test below turns that into
    // nullopt as well.
    std::getline(in, pair.id);
    std::getline(in, pair.secret);
    pair.id = platform::TrimAscii(pair.id);
    pair.secret = platform::TrimAscii(pair.secret);
    if (pair.id.empty() || pair.secret.empty())
        return std::nullopt;
    return pair;
}

platform::Task<platform::OrderedJson> BackendJson(ScenarioRun& run, std::string path) {
    auto request = std::make_unique<platform::WebRequest>(run.BackendUrl() + path, "GET");
    request->SetTimeoutSeconds(5);
    request->SendWebRequest();
    // The coroutine keeps the request alive across the wait; the predicate only borrows it.
    const platform::WebRequest* pending = request.get();
    co_await platform::WaitUntil([pending] { return pending->IsDone(); });
    if (request->Result() != platform::WebRequestResult::Success)
        co_return platform::OrderedJson();
    co_return platform::TryParseJson<platform::OrderedJson>(request->DownloadedBytes())
        .value_or(platform::OrderedJson());
}

}  // namespace sample
