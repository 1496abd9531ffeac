// Report saving on the analyzer with its real serializer, frame pipeline,
// key events and report feature: when a save runs, what it writes and
// queues, the console's messages, and the queue across a restart.
#include <filesystem>
#include <string>
#include <vector>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"
#include "tests/perf/capture/CaptureFixture.h"
#include "tests/support/FileFaults.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Console = Message_DebugConsole;
namespace fs = std::filesystem;

// Every switch open but the logic thread (the drain runs on the main thread).
constexpr const char* kReply = R"({"feature":"4","device_level":2,"time":1767225600})";

// Runs a started analyzer whose upload requests land in jobs_ unless a test clears the transport.
// status_ collects the console's state messages in the order they are sent.
class SaveReportTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // Requests are recorded, never answered, unless a test routes them.
        ReportUploader::SetTransportForTest([this](UploadJob job) { jobs_.push_back(std::move(job)); });
    }
    // The limit, the switches and the transport are static and would carry over into the next
    // test. The analyzer is disposed before the transport is cleared, so it is not handed over to
    // the real client while still running. The transport's lambda holds this fixture and has to be
    // gone before the fixture is.
    void TearDown() override {
        status_.reset();
        PerfAnalyzerAgent::Dispose();
        ReportUploader::SetTransportForTest({});
        PerfAnalyzerSaveReport::EnabledOnlyConsoleSaveReport(false);
        PerfAnalyzerSaveReport::SetLimitMinFramePack(4);
        PerfAnalyzerPerfDog::SetIsStartPerfDog(false);
        CaptureFixture::TearDown();
    }
    void StartReal() {
        RegisterStandIns();
        RegisterSerializeFeature();
        RegisterFrameFeature();
        RegisterSaveReportFeature();
        ASSERT_TRUE(StartAnalyzer(kReply));
        status_.reset();  // its removal would take the new one's handler
        status_ = std::make_unique<BusCount<Console::SaveReportState>>(this);
    }
    std::vector<std::string> Status() const {
        std::vector<std::string> out;
        for (const auto& r : status_->records) out.push_back(r.state);
        return out;
    }
    static PerfAnalyzerSaveReport& Feature() { return *PerfAnalyzerSaveReport::Running(); }
    std::vector<std::string> Queued() const { return Feature().Queue().Entries(); }

    std::unique_ptr<BusCount<Console::SaveReportState>> status_;
    std::vector<UploadJob> jobs_;
};

// Two samples are refused even on request. Above that, the configured limit binds only the
// automatic save at a scene change: with 3 samples and a limit of 4 the scene change saves
// nothing, but a request or a console message does. The console-only switch and a live session
// each turn off the automatic save and leave the asked one working.
TEST_F(SaveReportTest, ASaveNeedsThreeSamplesAndAnAutomaticOneItsLimit) {
    enum How { Facade, SceneChange, ConsoleMessage };
    struct Case {
        const char* name;
        int samples;
        int limit;
        bool onlyConsole;
        bool liveSession;
        How how;
        bool saved;
        const char* firstStatus;  // nullptr: no status line at all
    };
    // In the start line, True or False tells whether the save was automatic, and the number is the
    // sample count. A threshold refuses after this line has gone out, so the 2-sample row still
    // expects "False -- 2"; the two switches refuse before it, hence nullptr. A limit of -5 counts
    // as 0, which leaves the minimum of three to decide.
    const Case cases[] = {
        {"2 samples, asked", 2, 4, false, false, Facade, false, "开始保存数据：False -- 2"},
        {"3 samples, limit 4, scene change", 3, 4, false, false, SceneChange, false,
         "开始保存数据：True -- 3"},
        {"3 samples, limit 4, asked", 3, 4, false, false, Facade, true, "开始保存数据：False -- 3"},
        {"3 samples, limit 4, console", 3, 4, false, false, ConsoleMessage, true, "SaveReportCallBack"},
        {"3 samples, limit -5 (0), scene change", 3, -5, false, false, SceneChange, true,
         "开始保存数据：True -- 3"},
        {"only console, scene change", 5, 4, true, false, SceneChange, false, nullptr},
        {"only console, asked", 5, 4, true, false, Facade, true, "开始保存数据：False -- 5"},
        {"only console, console", 5, 4, true, false, ConsoleMessage, true, "SaveReportCallBack"},
        {"live session, scene change", 5, 4, false, true, SceneChange, false, nullptr},
        {"live session, asked", 5, 4, false, true, Facade, true, "开始保存数据：False -- 5"},
    };
    int scene = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PerfAnalyzerAgent::SetLimitMinFramePack(c.limit);
        PerfAnalyzerAgent::EnabledOnlyConsoleSaveReport(c.onlyConsole);
        PerfAnalyzerPerfDog::SetIsStartPerfDog(c.liveSession);
        StartReal();
        // Reports of the earlier rows are still queued after a restart, so the check below
        // compares with this count and not with zero.
        const auto before = Queued().size();
        RunSamples(c.samples);
        ASSERT_EQ(PerfAnalyzer::FrameIndex(), c.samples);
        status_->records.clear();  // the earlier cases' reports are being uploaded
        switch (c.how) {
            case Facade: PerfAnalyzerAgent::SaveReport(); break;
            case SceneChange: PerfAnalyzerAgent::LoginScene("Scene" + std::to_string(++scene)); break;
            case ConsoleMessage: Console::SaveReport::Send(); break;
        }
        const auto lines = Status();
        if (!c.firstStatus) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), c.firstStatus);
        }
        EXPECT_EQ(Queued().size(), before + (c.saved ? 1 : 0));
        if (c.saved) {
            // The new period may already hold a sample, so the check asks for less than 3, the
            // smallest count that saves here, and not for exactly 0.
            EXPECT_LT(PerfAnalyzer::FrameIndex(), 3) << "a new period";
            EXPECT_TRUE(fs::exists(Queued().back()));
            EXPECT_EQ(Feature().IsAutoSaveReport(), true) << "the new period starts as automatic";
        } else {
            EXPECT_EQ(PerfAnalyzer::FrameIndex(), c.samples) << "the period goes on";
            // A save refused by a threshold stops after its start line, with no further step
            // reported.
            EXPECT_EQ(lines.size(), c.firstStatus ? 1u : 0u);
        }
        PerfAnalyzerAgent::Dispose();
    }
}

TEST_F(SaveReportTest, ASaveWritesItsStepsQueuesTheFileAndUploadsAtOnce) {
    StartReal();
    RunSamples(6);
    PerfAnalyzerAgent::SaveReport();
    // Taken before another frame runs, so the list ends with the save's own lines and has no
    // upload line yet.
    const auto lines = Status();
    ASSERT_EQ(Queued().size(), 1u);
    const std::string path = Queued()[0];
    const std::string name = fs::path(path).filename().string();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "开始保存数据：False -- 6");
    EXPECT_EQ(lines[1], "序列化头文件和报告文件数据");
    EXPECT_EQ(lines[2], "整合序列化数据");
    EXPECT_EQ(lines[3], name);
    const auto file = testsupport::ReadBytes(path);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const auto parts = PerfAnalyzerReportFile::Split(bytes);
    EXPECT_EQ(parts.type, PerfAnalyzerSaveReport::ReportType::Normal);
    // The first size is that of the body alone, the second that of the whole file, so both are
    // worked out from the file that was read back.
    EXPECT_EQ(lines[4], "[Perfanalyzer] 源数据大小:" + std::to_string(parts.body.size()) +
                            ", 总大小:" + std::to_string(file.size()) + " 报告类型 Normal");
    EXPECT_EQ(Logs().Matching(lines[4]).size(), 1u);
    // The save's own tick comes within the empty queue's 1 s pause: the
    // next frame's tick after it sends.
    EXPECT_EQ(lines.size(), 5u);
    // 70 frames of 16 ms make 1120 ms, enough to pass the 1 s pause. The loop ends with the frame
    // that starts the request.
    for (int i = 0; i < 70 && jobs_.empty(); ++i) P().RunFrame(16);
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(Status().back(), "[Perfanalyzer] 开始上传 " + path + "， IsWebGL ：False");
    EXPECT_EQ(*jobs_[0].bytes, file);
    // The header is the period's: saved on request, 7 samples (the last one closed by the save).
    const auto header = PerfAnalyzerReportFile::ReadMetaHeader(parts.meta);
    EXPECT_FALSE(header.isAutoSaveReport);
    EXPECT_EQ(header.frameIndex, 7);
    EXPECT_NE(header.title + ".json", name) << "the file name is drawn afresh and made safe";
    EXPECT_EQ(name.find('&'), std::string::npos);
    EXPECT_EQ(fs::path(path).parent_path(), dataDir_.Path());
}

// An exception inside a save must not keep the old samples: it leaves one log line, no queue entry
// and a period counted anew.
TEST_F(SaveReportTest, AFailingSaveIsLoggedAndThePeriodRestartsAnyway) {
    StartReal();
    PerfAnalyzerAgent::SetQuality("bad \xff text");  // the header cannot encode it
    RunSamples(5);
    PerfAnalyzerAgent::SaveReport();
    EXPECT_EQ(Logs().Matching("[Perfanalyzer] 保存报告数据异常:").size(), 1u);
    EXPECT_TRUE(Queued().empty());
    EXPECT_LT(PerfAnalyzer::FrameIndex(), 3);
    PerfAnalyzerAgent::SetQuality("good");
}

// Registers by hand because StartReal would bring in the real serializer. The save reports the
// missing data once in the log and also as a status line, and still starts a new period.
TEST_F(SaveReportTest, NoReportDataQueuesNothing) {
    RegisterStandIns();  // the serializer's row is a stand-in: no report data
    RegisterFrameFeature();
    RegisterSaveReportFeature();
    ASSERT_TRUE(StartAnalyzer(kReply));
    status_ = std::make_unique<BusCount<Console::SaveReportState>>(this);
    RunSamples(5);
    PerfAnalyzerAgent::SaveReport();
    EXPECT_EQ(Logs().Matching("[PerfAnalyzer] 缺少战场数据").size(), 1u);
    const auto lines = Status();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[PerfAnalyzer] 缺少战场数据"), lines.end());
    EXPECT_TRUE(Queued().empty());
    EXPECT_LT(PerfAnalyzer::FrameIndex(), 3);
}

// Without samples the console's save and clear are ignored and give no status line. With five
// samples a clear answers and drops the period but, unlike a save, queues nothing.
TEST_F(SaveReportTest, ConsoleMessagesAtTheFirstSampleAndTheQueries) {
    StartReal();
    ASSERT_EQ(PerfAnalyzer::FrameIndex(), 0);
    Console::SaveReport::Send();
    Console::ClearReport::Send();
    EXPECT_TRUE(Status().empty());
    EXPECT_TRUE(Queued().empty());
    RunSamples(5);
    Console::ClearReport::Send();
    EXPECT_EQ(Status(), std::vector<std::string>{"ClearReport"});
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 0) << "the period is dropped";
    EXPECT_TRUE(Queued().empty());
    std::string version, uid;
    // The result is checked on the next line, so the callback has to run before Send returns.
    Console::GetProtoVersion::Send([&](const std::string& v) { version = v; });
    EXPECT_EQ(version, "0.4.5");
    P().Prefs().SetString("PerfanalyzerID", "tester-7");
    Console::CheckSaveUID::Send([&](const std::string& id) { uid = id; });
    EXPECT_EQ(uid, "tester-7") << "the stored test id is read again";
}

TEST_F(SaveReportTest, ASaveWhileOfflineHoldsTheUploadThirtySeconds) {
    StartReal();
    RunSamples(5);
    // Offline lasts just for the save itself. The 30 s hold therefore comes from the save and
    // outlives the return of the network.
    P().Facts().reachability = platform::InternetReachability::NotReachable;
    PerfAnalyzerAgent::SaveReport();
    P().Facts().reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
    EXPECT_TRUE(jobs_.empty());
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    EXPECT_NEAR(Feature().Uploader().WaitTime() - now, 30, 0.01);
    // 29 frames of one second stay a second short of the hold; the next one reaches 30 s and
    // sends.
    for (int i = 0; i < 29; ++i) P().RunFrame(1000);
    EXPECT_TRUE(jobs_.empty());
    P().RunFrame(1000);
    EXPECT_EQ(jobs_.size(), 1u) << "the frame's tick sends it";
}

TEST_F(SaveReportTest, FourSavesQueueInOrderAndANewRunUploadsThemFromDiskOldestFirst) {
    StartReal();
    for (int i = 0; i < 4; ++i) {
        RunSamples(4);
        PerfAnalyzerAgent::SaveReport();
    }
    const auto paths = Queued();
    ASSERT_EQ(paths.size(), 4u);
    // The queue keeps three reports in memory. The fourth is on disk alone, so its upload depends
    // on reading the file.
    EXPECT_EQ(Feature().Queue().CachedCount(), 3u);
    EXPECT_FALSE(Feature().Queue().IsCached(paths[3]));
    std::vector<std::string> files;
    // Read now, because an uploaded report's file is deleted.
    for (const auto& p : paths) files.push_back(testsupport::ReadBytes(p));
    EXPECT_EQ(jobs_.size(), 1u) << "one request at a time";

    // The next run: a real server takes them one by one.
    PerfAnalyzerAgent::Dispose();
    // With the test transport cleared, the second run sends through the real client. The route
    // below is set before StartReal, so that no request finds the server without an answer.
    ReportUploader::SetTransportForTest({});
    RestartPlayer();
    RegisterDeviceClass();
    testsupport::ScriptedResponse ok;
    ok.body = R"({"code":0})";
    server_.Route("POST", "/1.0/report/upload2", ok);
    StartReal();
    EXPECT_EQ(Queued(), paths);
    EXPECT_EQ(Feature().Queue().CachedCount(), 0u);
    // The deadline is in real time, while the player's clock moves 100 ms a frame: the 1 s pause
    // after an upload takes ten frames.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The fourth request alone is not the end, since its entry leaves the queue on a later tick
    // that sees the success.
    while (server_.RequestsTo("/1.0/report/upload2").size() < 4 || !Queued().empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        P().RunFrame(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto requests = server_.RequestsTo("/1.0/report/upload2");
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].body, files[i]) << i;
        EXPECT_FALSE(fs::exists(paths[i])) << i;
    }
    EXPECT_TRUE(TokenLines().empty());
}

}  // namespace
}  // namespace perftest
