// Scenario "perf-crash", two runs on one data folder (run.sh runs the
// player twice). Run 1 (game argument crash_run=1): the analyzer runs, a
// component throws once, the crash marker is stored; one second later the
// game ends itself with SIGKILL. Run 2 (crash_run=2): the analyzer's first
// tick finds the marker, records the engine's crash line with the stored
// text as a key event and flags the report (IsCrash) until the first
// restart.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/PerfScenarioCommon.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

constexpr const char* kWhat = "[game] crash on purpose";

class ThrowOnce : public platform::Component {
public:
    void Update() override {
        if (thrown_)
            return;
        thrown_ = true;
        throw std::runtime_error(kWhat);
    }

private:
    bool thrown_ = false;
};

}  // namespace

platform::Task<void> PerfCrashScenario(ScenarioRun& run) {
    auto& player = platform::Player::Current();
    const bool second = platform::LaunchArguments().GetOr("crash_run", "1") == "2";
    if (!second) {
        run.Step("run 1: the analyzer runs, a component throws once");
        if (!co_await StartAnalyzerAtBackend(run))
            co_return;
        player.CreateObject("[game] doomed")->AddComponent<ThrowOnce>();
        co_await run.WaitFor([&] { return player.Prefs().HasKey(PerfAnalyzerCrash::kExceptionKey); },
                             2000, "the crash marker is stored");
        run.Note("stored: " + player.Prefs().GetString(PerfAnalyzerCrash::kExceptionKey));
        run.Step("run 1: one second later the game ends itself with SIGKILL");
        const double at = player.UnscaledTimeMs();
        co_await run.WaitFor([&] { return player.UnscaledTimeMs() - at >= 1000; }, 5000,
                             "one second passed");
        std::cout << std::flush;
        std::fflush(nullptr);
        raise(SIGKILL);
        co_return;
    }
    run.Step("run 2: the analyzer starts on the data folder of the killed run");
    const std::string stored = player.Prefs().GetString(PerfAnalyzerCrash::kExceptionKey);
    run.Check(!stored.empty(), "the marker of run 1 is there");
    if (!co_await StartAnalyzerAtBackend(run))
        co_return;
    co_await run.WaitFor([] { return PerfAnalyzer::FrameIndex() >= 1; }, 5000, "the first sample closed");
    const std::string line = player.Facts().engineName + " 捕获上次崩溃了:\n" + stored;
    bool recorded = false;
    for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages()) {
        if (e.messageType == "CustomLog" && e.messageInfo.find("捕获上次崩溃了") != std::string::npos) {
            run.Note("key event: " + e.messageInfo);
            recorded = recorded || e.messageInfo == line;
        }
    }
    run.Check(!stored.empty() && stored.find(kWhat) != std::string::npos && recorded,
              "the crash key event holds the stored text");
    run.Check(PerfAnalyzerCrash::IsCrash(), "IsCrash is true for the first report");
    run.Check(!player.Prefs().HasKey(PerfAnalyzerCrash::kExceptionKey), "the marker is deleted");
    PerfAnalyzer::ALLReStart();
    run.Check(!PerfAnalyzerCrash::IsCrash(), "after the first restart IsCrash is false");

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
