// Scenario "perf-start": the game starts the analyzer against the
// development backend (upload token, upload type Dev, scene "Main"). The
// backend's switch reply arrives, the features start in table order and
// the report period opens; ten samples of 0.5 s run; the game tags a
// moment, times a section and disposes the analyzer. With the player's
// --perf-console the debug console's view opens and prints the echoes.
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

constexpr const char* kDemoToken = "demo-upload-token";
constexpr std::int64_t kSwitchLimitMs = 10000;
// Ten samples of 0.5 s need about 5 s, so the limit leaves three times that.
constexpr std::int64_t kSamplesLimitMs = 15000;

// The running features' type names are a subsequence of the table.
bool InTableOrder(const std::vector<std::string>& names) {
    const auto& order = PerfAnalyzer::FeatureOrder();
    std::size_t at = 0;
    // The position only moves forward, so each name is looked for behind the previous match. With
    // a table A, B, C, D the names B, D pass: B is found at 1, the search resumes at 2 and finds D
    // at 3. The names D, B fail, because D leaves the position at 4 and nothing remains for B.
    for (const auto& name : names) {
        while (at < order.size() && order[at] != name) ++at;
        if (at == order.size())
            return false;
        // Stepping past the match means a repeated name needs a second entry in the table.
        ++at;
    }
    // An empty list also ends here, which is why the caller tests for it separately.
    return true;
}

}  // namespace

platform::Task<void> PerfStartScenario(ScenarioRun& run) {
    // An installed console callback decides whether the start asks for the debug console.
    const bool console = static_cast<bool>(Message_DebugConsole::InitUICallBack());
    run.Step(std::string("the game starts the analyzer (token, Dev, scene \"Main\"") +
             (console ? ", debug console" : "") + ")");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    int started = 0;
    // Set before Init, so no start can go uncounted. The callback holds a reference to a local of
    // this coroutine.
    PerfAnalyzerAgent::SetOnStartFeatureCallBack([&started] { ++started; });
    PerfAnalyzerAgent::Init(kDemoToken, 1, "Main", console);
    run.Check(PerfAnalyzerAgent::IsInit(), "the facade waits for the switches");
    // The facade turning itself off ends the wait as well; the check after it sorts out which of
    // the two happened.
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              kSwitchLimitMs, "the switch reply arrived"))
        co_return;
    // Exactly one call is required, so both a missing and a repeated callback fail here.
    if (!run.Check(PerfAnalyzer::IsInit() && started == 1,
                   "the features started, the start callback ran once"))
        co_return;

    run.Step("the features, the device level and the server time");
    std::vector<std::string> names;
    std::string list;
    for (const auto& f : PerfAnalyzer::Running()->Features()) {
        auto* feature = dynamic_cast<AbsPerfAnalyzerFeature*>(f.get());
        // A feature of another type is listed as "?", which fails the order check below unless the
        // table holds that very name.
        names.push_back(feature ? feature->Key() : "?");
        list += (list.empty() ? "" : ", ") + names.back();
    }
    run.Note("features: " + list);
    run.Note(platform::Format("device level {0}, server time offset {1} s, group id {2}",
                              DeviceInfoManager::GetDeviceLevel(),
                              PerfAnalyzerTimeData::GetConfigServerDiffTime(),
                              PerfAnalyzer::GroupId()));
    run.Check(!names.empty() && InTableOrder(names), "the features started in table order");
    run.Check(DeviceInfoManager::GetDeviceLevel() == 2, "device level 2 from the backend");

    run.Step("ten samples of 0.5 s");
    // The result is not used: after a timeout the run still goes on to the tag, the events and the
    // disposal.
    co_await run.WaitFor([] { return PerfAnalyzer::FrameIndex() >= 10; }, kSamplesLimitMs,
                         "ten samples closed");
    // The average is printed scaled by 100, so 5950 stands for 59.5 frames per second.
    run.Note(platform::Format("samples {0}, last fps {1}, average fps x100 {2}",
                              PerfAnalyzer::FrameIndex(), static_cast<int>(PerfAnalyzer::Fps()),
                              PerfAnalyzer::AvgFps()));
    PerfAnalyzerAgent::SetTag("ten samples");
    PerfAnalyzerAgent::UseTimeLog("demo section", [] {});

    run.Step("the key events of the report period");
    bool reportStart = false;
    for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages()) {
        run.Note(platform::Format("[{0}] {1}: {2}", e.frameId, e.messageType, e.messageInfo));
        // One matching event is enough, and the loop continues so that the remaining events are
        // still printed.
        reportStart = reportStart || e.messageInfo.rfind("报告开始", 0) == 0;
    }
    run.Check(reportStart, "\"报告开始\" was recorded");

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    // The host object may outlast the Dispose call, so frames run until it can no longer be found,
    // for at most 2 s.
    co_await run.WaitFor([] { return !platform::Player::Current().Find("[PerfAnalyzer]"); }, 2000,
                         "the host object is gone");
    run.Check(!PerfAnalyzer::IsInit() && !PerfAnalyzerAgent::IsInit(), "the analyzer is off");
}

}  // namespace sample
