// Scenarios "analytics" and "analytics-retry": the game initialises
// analytics with the run's key pair (a 0600 file whose path the run hands
// over as the game argument "analytics_key_file") against the development
// backend's ingest, sets a user id, reports three events (one with a
// nested object the client removes), a user and a device mutation, and
// flushes. "analytics-retry" first has the backend refuse the next two
// collects (503): the library keeps the batch and sends it again.
#include <optional>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/RunBackend.h"

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBSDK.h"
#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

namespace A = Quorvel::Analytics;

constexpr std::int64_t kLimitMs = 15000;

struct Purchase {
    std::string item;
    int price = 0;
};
void to_json(platform::OrderedJson& j, const Purchase& p) {
    j = platform::OrderedJson{{"item", p.item}, {"price", p.price}};
}

platform::Task<void> Run(ScenarioRun& run, int refusedCollects) {
    run.Step("the game initialises analytics with the run's key pair");
    const auto pair = ReadRunKeyPair();
    if (!run.Check(pair.has_value(), "the run handed over a key pair"))
        co_return;
    std::optional<std::pair<bool, std::string>> init;
    auto subscription = A::ZeltoDBSDK::OnInitCompleted().Add(
        [&init](bool ok, const std::string& message) { init = {ok, message}; });
    A::ZeltoDBConfig config(pair->id, pair->secret, run.BackendUrl());
    config.SetClientVersion("1.0.0");
    config.SetChannel("CHANNEL_OFFICIAL");
    A::ZeltoDBSDK::Initialize(config);
    run.Check(!init.has_value(), "OnInitCompleted is not raised inside Initialize");
    if (!co_await run.WaitFor([&] { return init.has_value(); }, kLimitMs, "OnInitCompleted"))
        co_return;
    run.Note(platform::Format("OnInitCompleted({0}, {1})", init->first ? "true" : "false", init->second));
    run.Check(init->first, "the library started");

    if (refusedCollects > 0) {
        run.Step(platform::Format("the backend refuses the next {0} collects", refusedCollects));
        if (!co_await run.FailNext("collect", refusedCollects))
            co_return;
    }

    run.Step("a user id, three events, a user and a device mutation, then Flush");
    A::ZeltoDBSDK::SetUserId("player-1");
    A::ZDBDictionary start;
    start["level"] = 1;
    start["loadout"] = platform::OrderedJson{{"weapon", "bow"}};  // removed: an object value
    start["items"] = platform::OrderedJson::array({"arrow", "rope"});
    A::ZDBEvent::ReportEvent("level_start", start);
    A::ZDBEvent::ReportEvent("level_end", R"({"level":1,"stars":3})");
    A::ZDBEvent::ReportEvent("purchase", Purchase{"gem_pack", 6});
    A::ZDBEvent::ReportSetUser(R"({"vip":true})");
    A::ZDBEvent::ReportAddDevice(A::ZDBDictionary{{"launches", 1}});
    A::ZeltoDBSDK::Flush();

    run.Step("the backend's ingest receives the records");
    platform::OrderedJson summary;
    const int wanted = 5;
    const auto seen = [&] {
        return summary.is_object() && summary.value("records", 0) >= wanted;
    };
    const auto started = platform::Player::Current().Clock().RealtimeMs();
    while (!seen() && platform::Player::Current().Clock().RealtimeMs() - started < kLimitMs) {
        summary = co_await BackendJson(run, "/devserver/ingest");
        if (!seen()) {
            // A refused batch waits in the store; the next flush sends it again.
            A::ZeltoDBSDK::Flush();
            co_await platform::DelayRealtime(250);
        }
    }
    if (!run.Check(seen(), "five records arrived"))
        co_return;
    run.Note("ingest summary " + summary.dump());
    run.Check(summary["types"].value("Event", 0) == 3 && summary["types"].value("UserMutation", 0) == 1 &&
                  summary["types"].value("DeviceMutation", 0) == 1,
              "3 events, 1 user and 1 device mutation");
    run.Check(summary.value("duplicates", -1) == 0, "no record twice");
    run.Check(summary.value("refusals", -1) == 0, "every collect was signed with the run's pair");
    if (refusedCollects > 0) {
        run.Check(summary.value("failed", 0) == refusedCollects,
                  platform::Format("{0} refused collects, then the batch sent again", refusedCollects));
    }
}

}  // namespace

platform::Task<void> AnalyticsScenario(ScenarioRun& run) {
    co_await Run(run, 0);
}

platform::Task<void> AnalyticsRetryScenario(ScenarioRun& run) {
    co_await Run(run, 2);
}

}  // namespace sample
