/*
 * Runs the shared switch request with a URL that has no query and stores the reply body unchanged
 * as the list of ids to close. Create publishes the manager in gManager before Begin starts the
 * request, and the static queries forward through that pointer until Forget withdraws it. The
 * pointer is separate from the one in PerfanalyzerConfigManager, so each class answers only for
 * its own manager.
 */
#include "perf/PerfanalyzerFuncManager.h"

#include "perf/PerfAnalyzerURI.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

PerfanalyzerFuncManager* gManager = nullptr;  // main thread

}  // namespace

std::vector<PerfanalyzerFuncManager::FuncData> PerfanalyzerFuncManager::DefaultTable() {
    auto table = PerfanalyzerConfigManager::DefaultTable();
    // Relies on that row being the last one; the remaining rows keep their ids.
    table.pop_back();  // no PerfAnalyzerMemoryInterval
    return table;
}

std::shared_ptr<PerfanalyzerFuncManager> PerfanalyzerFuncManager::Create(
    std::function<void()> onStartFeature, std::function<void()> onQuit) {
    std::shared_ptr<PerfanalyzerFuncManager> manager(
        new PerfanalyzerFuncManager(std::move(onStartFeature), std::move(onQuit)));
    gManager = manager.get();
    manager->Begin(platform::Player::Current().Facts().platform ==
                   platform::RuntimePlatform::WebGLPlayer);
    return manager;
}

PerfanalyzerFuncManager::~PerfanalyzerFuncManager() {
    Forget();
}

void PerfanalyzerFuncManager::Forget() {
    // A newer manager may already hold the pointer and must keep it.
    if (gManager == this)
        gManager = nullptr;
}

std::string PerfanalyzerFuncManager::WorkerUrl() const {
    return PerfAnalyzerURI::GetFeatureOpenUrl();
}

// The whole body is the list of ids to close.
std::function<bool(const std::string&, detail::SwitchManager::Shared&, std::int64_t,
                   platform::EngineLog&)>
PerfanalyzerFuncManager::Applier() const {
    // Captures nothing of the manager, so it can run on a worker after the manager has gone. It
    // accepts any body; CheckOpenFeature later reads "-1" as the order to quit.
    return [](const std::string& body, Shared& shared, std::int64_t, platform::EngineLog& log) {
        log.Log("SerializeConfig: " + body);
        shared.getFeatureInfo = body;
        return true;
    };
}

bool PerfanalyzerFuncManager::OnCheckOpen(std::string_view sign) {
    return gManager ? gManager->CheckOpen(sign) : false;
}

bool PerfanalyzerFuncManager::OnCheckOpen(std::int32_t id) {
    return gManager ? gManager->CheckOpen(id) : false;
}

std::int32_t PerfanalyzerFuncManager::OnCheckValueInt(std::int32_t id) {
    return gManager ? gManager->CheckValueInt(id) : 0;
}

bool PerfanalyzerFuncManager::IsInit() {
    return gManager != nullptr;
}

}  // namespace Quorvel::Perf
