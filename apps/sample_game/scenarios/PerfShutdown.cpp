// Scenario "perf-shutdown": the game starts the analyzer while the backend's
// switch reply orders it off (run.sh --perf-switches -1): the analyzer
// shuts down without starting a feature or calling the start callback.
#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "platform/engine/Player.h"

namespace sample {

platform::Task<void> PerfShutdownScenario(ScenarioRun& run) {
    using namespace Quorvel::Perf;
    run.Step("the game starts the analyzer; the backend's switches order it off");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    LogLineCounter quit("[PerfAnalyzer] 启动 - 退出");
    int started = 0;
    PerfAnalyzerAgent::SetOnStartFeatureCallBack([&started] { ++started; });
    PerfAnalyzerAgent::Init("demo-upload-token", 1, "Main", false);
    co_await run.WaitFor([&] { return quit.Count() > 0; }, 10000, "\"启动 - 退出\" logged");
    run.Check(started == 0 && !PerfAnalyzer::IsInit() && !PerfAnalyzerAgent::IsInit(),
              "no feature started, the start callback never ran");
    co_await run.WaitFor([] { return !platform::Player::Current().Find("[PerfAnalyzer]"); }, 2000,
                         "the host object is gone");
}

}  // namespace sample
