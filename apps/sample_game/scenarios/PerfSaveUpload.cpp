// Scenarios "perf-save-upload" and "perf-upload-retry": the game starts the
// analyzer against the development backend, lets 20 samples run (in
// perf-save-upload it then takes a screenshot, logs its texture's size and
// waits for the shot's upload) and saves the report period through the
// facade. The report file is written to the
// data folder and queued; the upload sends it to the backend's upload2
// route at once. perf-save-upload: the backend keeps it, "1_25" true, the
// file and its queue entry are gone. perf-upload-retry (run.sh gives the
// backend --fail-perf-upload 1): the first upload is answered 500 ("1_25"
// false), the tick pauses 30 s and the second attempt succeeds. The status
// lines ("1_10") are printed as they arrive.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/PerfScenarioCommon.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "platform/ui/render/ScreenCapture.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;
using Console = Message_DebugConsole;

constexpr std::int64_t kSamplesLimitMs = 20000;

bool KeyEvent(const std::string& prefix) {
    for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages())
        if (e.messageInfo.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// What the shot callback saw (it may come on any thread).
struct Shot {
    std::mutex mutex;
    bool got = false;
    int width = 0, height = 0;
};

// Registered outside the coroutine: the callback is built in a plain
// function (no coroutine temporary owns it).
void ListenForShot(const std::shared_ptr<Shot>& shot) {
    PerfAnalyzerAgent::SetScreenShotCallBack([shot](std::shared_ptr<platform::ui::Texture2D> t) {
        std::lock_guard lock(shot->mutex);
        shot->got = true;
        if (t) {
            shot->width = t->Width();
            shot->height = t->Height();
        }
    });
}

// A screenshot: the texture handed to the game, then the shot's upload.
platform::Task<bool> Shoot(ScenarioRun& run) {
    run.Step("the game asks for a screenshot");
    auto shot = std::make_shared<Shot>();
    ListenForShot(shot);
    PerfAnalyzerAgent::ScreenShot();
    Shot* seen = shot.get();  // the frame keeps it; the predicate owns nothing
    if (!co_await run.WaitFor(
            [seen] {
                std::lock_guard lock(seen->mutex);
                return seen->got;
            },
            10000, "the shot's texture came back"))
        co_return false;
    {
        std::lock_guard lock(shot->mutex);
        run.Note(platform::Format("the texture is {0}x{1}", shot->width, shot->height));
    }
    if (!co_await run.WaitFor([] { return KeyEvent("[PerfAnalyzer]拍照上传结束"); }, 15000,
                              "the shot's upload ended"))
        co_return false;
    co_return run.Check(KeyEvent("[PerfAnalyzer]拍照上传成功:"), "the backend took the shot");
}

// Start, 20 samples (and a shot) and the save; the path of the queued
// report, or "".
platform::Task<std::string> StartAndSave(ScenarioRun& run, UploadWatch& watch, bool shoot) {
    run.Step("the game starts the analyzer (token, Dev, scene \"Main\")");
    if (!co_await StartAnalyzerAtBackend(run))
        co_return "";
    watch.Drain(run);

    run.Step("20 samples of 0.5 s");
    if (!co_await run.WaitFor([] { return PerfAnalyzer::FrameIndex() >= 20; }, kSamplesLimitMs,
                              "20 samples closed"))
        co_return "";
    if (shoot && !co_await Shoot(run))
        co_return "";

    run.Step("the game saves the report period (facade SaveReport)");
    const auto before = QueueFile();
    PerfAnalyzerAgent::SaveReport();
    watch.Drain(run);
    run.Check(watch.Saw("开始保存数据：False -- "), "the save began (a manual save)");
    run.Check(watch.Saw("[Perfanalyzer] 源数据大小:"), "the report file was written");
    run.Check(PerfAnalyzer::FrameIndex() < 3, "a new report period began");
    const auto after = QueueFile();
    if (!run.Check(after.size() == (before.size() == 1 && before[0] == "<no queue file>"
                                        ? 1
                                        : before.size() + 1),
                   "the queue file lists the new report"))
        co_return "";
    const std::string path = after.back();
    run.Note("queued: " + path + " (" +
             std::to_string(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0) +
             " bytes)");
    co_return path;
}

platform::Task<void> Dispose(ScenarioRun& run) {
    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
    co_return;
}

}  // namespace

platform::Task<void> PerfSaveUploadScenario(ScenarioRun& run) {
    UploadWatch watch;
    const std::string path = co_await StartAndSave(run, watch, true);
    if (path.empty())
        co_return;
    run.Step("the upload sends the report to the backend");
    co_await watch.WaitForOutcomes(run, 1, 10000, "the upload's outcome was consumed (1_25)");
    run.Check(watch.Outcomes() == std::vector<bool>{true}, "1_25 true: the backend took it");
    run.Check(!std::filesystem::exists(path), "the report file is gone");
    run.Check(QueueFile().empty(), "the queue file is empty");
    co_await Dispose(run);
}

platform::Task<void> PerfUploadRetryScenario(ScenarioRun& run) {
    UploadWatch watch;
    const std::string path = co_await StartAndSave(run, watch, false);
    if (path.empty())
        co_return;
    run.Step("the backend refuses the first upload (500)");
    co_await watch.WaitForOutcomes(run, 1, 10000, "the first outcome was consumed (1_25)");
    run.Check(watch.Outcomes() == std::vector<bool>{false}, "1_25 false");
    run.Check(std::filesystem::exists(path), "the report stays queued");
    const double refused = PerfAnalyzer::RealtimeSinceStartup();
    run.Step("after the 30 s pause the report is sent again");
    co_await watch.WaitForOutcomes(run, 2, 45000, "the second outcome was consumed (1_25)");
    const double pause = PerfAnalyzer::RealtimeSinceStartup() - refused;
    run.Note(platform::Format("the second attempt came {0} s later", static_cast<int>(pause)));
    run.Check(pause >= 29.0, "it waited the 30 s back-off");
    run.Check(watch.Outcomes() == std::vector<bool>{false, true}, "1_25 true: the retry got through");
    run.Check(!std::filesystem::exists(path) && QueueFile().empty(),
              "the report file and its queue entry are gone");
    co_await Dispose(run);
}

}  // namespace sample
