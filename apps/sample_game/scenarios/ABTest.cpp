// Scenario "abtest": the game fetches an experiment and an int variable
// from the development backend's A/B service (signed with the run's key
// pair), a second fetch answers from the ten-minute cache before it
// returns, and a forced fetch sends again.
#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/RunBackend.h"

#include <optional>
#include <string>

#include "analytics/ZeltoDBSDK.h"
#include "analytics/abtest/ZeltoABTest.h"
#include "platform/base/Format.h"

namespace sample {
namespace {

namespace A = Quorvel::Analytics;

// Applies to each of the two network waits separately, so the scenario may wait up to 30 s in all.
constexpr std::int64_t kLimitMs = 15000;

}  // namespace

platform::Task<void> ABTestScenario(ScenarioRun& run) {
    run.Step("analytics with the run's key pair and the backend as the A/B service");
    const auto pair = ReadRunKeyPair();
    if (!run.Check(pair.has_value(), "the run handed over a key pair"))
        co_return;
    A::ZeltoDBConfig config(pair->id, pair->secret, run.BackendUrl());
    // The A/B end point is given with a trailing slash, while the config above takes the same URL
    // without one.
    config.SetABTestEndPoint(run.BackendUrl() + "/");
    A::ZeltoDBSDK::Initialize(config);
    A::ZeltoDBSDK::SetUserId("player-1");

    run.Step("fetch the experiment exp_speed");
    // The optional wraps a pointer to keep two cases apart: empty means no answer yet, and a held
    // null means the answer came without the experiment.
    std::optional<A::ABExperimentPtr> experiment;
    A::ZeltoABTest::FetchExperiment("exp_speed", [&](A::ABExperimentPtr e) { experiment = e; });
    if (!co_await run.WaitFor([&] { return experiment.has_value(); }, kLimitMs, "the experiment's answer"))
        co_return;
    if (!run.Check(*experiment != nullptr, "exp_speed is in the list"))
        co_return;
    run.Note(platform::Format("exp_speed group {0}: {1}", (*experiment)->GroupId(), (*experiment)->ToString()));

    run.Step("the int variable speed, from the cache");
    // An answer of 0, the value passed in the call, would fail the check for 12 below.
    std::optional<std::int32_t> speed;
    A::ZeltoABTest::FetchVariable<std::int32_t>("exp_speed", "speed", 0,
                                                [&](std::int32_t v) { speed = v; });
    // Nothing is awaited between the call and this check, so speed is set only if the callback has
    // already run.
    run.Check(speed.has_value(), "answered from the cache before the call returned");
    if (speed) {
        run.Note(platform::Format("speed = {0}", *speed));
        run.Check(*speed == 12, "speed is 12");
    }

    run.Step("a forced fetch sends again");
    std::optional<std::string> title;
    A::ZeltoABTest::ForcedFetchVariable("exp_speed", "title", [&](const std::string& v) { title = v; });
    // The reverse of the cache check: title must still be empty here, before anything is awaited.
    run.Check(!title.has_value(), "the forced fetch did not answer from the cache");
    // A timeout has to end the scenario, because the lines below dereference title.
    if (!co_await run.WaitFor([&] { return title.has_value(); }, kLimitMs, "the forced fetch's answer"))
        co_return;
    run.Note("title = " + *title);
    run.Check(*title == "Faster start", "title is \"Faster start\"");
}

}  // namespace sample
