// The analyzer core on the manual clock: samples, restart, report time,
// scenes, player ids, the rows by platform and the core's bus handlers.
#include <gmock/gmock.h>

#include <algorithm>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::MessageManager;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerKeyEventMessage;

const std::string kReply = R"({"feature":"","device_level":2,"time":1767225600})";

class PerfAnalyzerCoreTest : public PerfFixture {
protected:
    // Texts of the recorded events in order, for tests that do not care about type or sample
    // index.
    std::vector<std::string> Infos() const {
        std::vector<std::string> out;
        for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages())
            out.push_back(e.messageInfo);
        return out;
    }
};

TEST_F(PerfAnalyzerCoreTest, SamplesCloseAfterHalfASecond) {
    RegisterStandIns(true);
    ASSERT_TRUE(StartAnalyzer(kReply));
    // Events of the first sample carry index 0.
    for (const auto& e : PerfAnalyzerKeyEventMessage::FrameMessages()) EXPECT_EQ(e.frameId, 0);
    // Drops the entries of the start, so that the count below covers only the frames of this one
    // sample.
    journal_.Clear();
    RunSamples(1);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 1);
    EXPECT_NEAR(PerfAnalyzer::Fps(), 60.0f, 2.0f);
    // Kept because the average at the end is built from the rates of both samples.
    const float fps1 = PerfAnalyzer::Fps();
    // The closing frame reached every stand-in with isChangeFrame once.
    EXPECT_EQ(journal_.Of("UpdateClosing").size(), standIns_.size());
    // One sample has closed, so the running one has index 1 and new events carry that number.
    PerfAnalyzerAgent::SetTag("during sample 1");
    EXPECT_EQ(PerfAnalyzerKeyEventMessage::FrameMessages().back().frameId, 1);

    // A frame of 2 s closes one sample; its fps counts the window's frames.
    const auto before = PerfAnalyzer::FrameIndex();
    // 100 ms are short of half a second, so the sample stays open; the 2000 ms frame then closes
    // it. The index goes up by one, not by one per half second passed. Two frames in 2.1 s give
    // about 0.95 fps.
    P().RunFrame(100);
    P().RunFrame(2000);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), before + 1);
    EXPECT_NEAR(PerfAnalyzer::Fps(), 2 / 2.1f, 1e-3);
    EXPECT_EQ(PerfAnalyzer::AvgFps(), PerfAnalyzer::CountAvgFps(fps1 + PerfAnalyzer::Fps(), 2));
}

TEST_F(PerfAnalyzerCoreTest, RestartAfterTheEightThousandAndFirstSample) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(kReply));
    P().RunFrame(16);  // the first tick starts every feature
    journal_.Clear();
    // A 600 ms frame is longer than half a second, so each frame closes one sample: 8000 frames
    // give index 8000, still without a restart.
    for (int i = 0; i < 8000; ++i) P().RunFrame(600);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 8000);
    EXPECT_TRUE(journal_.Of("ReStart").empty());
    // An event of the old period. It must be gone after the restart, which the count of three
    // events below shows.
    PerfAnalyzerKeyEventMessage::OnSetTag("before restart");
    // This closes sample 8001, which triggers the restart and sets the index back to 0.
    P().RunFrame(600);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 0);
    const auto restarts = journal_.Of("ReStart");
    EXPECT_EQ(restarts.size(), standIns_.size());
    // Every ReStart before the first ReStartEnd.
    const auto& entries = journal_.Entries();
    // The end of the list serves as "not found yet" for firstEnd, so only the first ReStartEnd is
    // taken, while lastRestart keeps moving to the latest ReStart.
    std::size_t lastRestart = 0, firstEnd = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].ends_with(".ReStart"))
            lastRestart = i;
        if (entries[i].ends_with(".ReStartEnd") && firstEnd == entries.size())
            firstEnd = i;
    }
    EXPECT_LT(lastRestart, firstEnd);
    // The key events of the new period: the start events again.
    const auto infos = Infos();
    // The ASSERT guards the indexing that follows. Three events mean that the old ones were
    // dropped and the start events written anew.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_THAT(infos[0], testing::StartsWith("报告开始 : "));
    EXPECT_EQ(infos[1], "设备名称:test-phone");
    EXPECT_EQ(P().Profiler().CollectRequests(), 1);
}

TEST_F(PerfAnalyzerCoreTest, ReportUseTimeAndAverage) {
    RegisterStandIns();
    EXPECT_EQ(PerfAnalyzer::GetReportUseTime(), 0.0f);
    ASSERT_TRUE(StartAnalyzer(kReply));
    // Before any sample has closed the average is 1, not 0.
    EXPECT_EQ(PerfAnalyzer::AvgFps(), 1);
    P().RunFrame(300);
    // While running, the report time never reads below one second: after 0.3 s it is still 1.0,
    // and after 1.3 s it is the real value.
    EXPECT_EQ(PerfAnalyzer::GetReportUseTime(), 1.0f);
    P().RunFrame(1000);
    EXPECT_NEAR(PerfAnalyzer::GetReportUseTime(), 1.3f, 1e-4);
    RunSamples(3);
    PerfAnalyzerAgent::Dispose();
    // After Dispose the lower limit of one second no longer applies and the time is 0 again.
    EXPECT_EQ(PerfAnalyzer::GetReportUseTime(), 0.0f);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 0);
}

// Notes the scene that is current at the moment of saving and whether the save was automatic, so a
// test can tell if the save came before or after a scene change.
class RecordingSaveReport : public Quorvel::Perf::PerfAnalyzerSaveReport {
public:
    explicit RecordingSaveReport(std::vector<std::string>& saves) : saves_(saves) {}

protected:
    void SaveReportImpl(bool isAuto) override {
        saves_.push_back(PerfAnalyzer::SceneSign() + (isAuto ? " auto" : " asked"));
    }

private:
    std::vector<std::string>& saves_;
};

TEST_F(PerfAnalyzerCoreTest, LoginSceneSavesBeforeTheSceneChanges) {
    RegisterStandIns();
    std::vector<std::string> saves;
    PerfAnalyzer::RegisterFeature("PerfAnalyzerSaveReport",
                                  [&] { return std::make_shared<RecordingSaveReport>(saves); });
    ASSERT_TRUE(StartAnalyzer(kReply));
    EXPECT_TRUE(saves.empty());  // the start's scene does not save
    PerfAnalyzerAgent::LoginScene("Main");
    EXPECT_TRUE(saves.empty());  // same scene: nothing
    PerfAnalyzerAgent::LoginScene("Battle");
    // The entry says "Main", so the report was saved while the old scene was still set; a save
    // after the switch would read "Battle auto".
    EXPECT_EQ(saves, std::vector<std::string>{"Main auto"});
    EXPECT_EQ(PerfAnalyzer::SceneSign(), "Battle");
    const auto events = PerfAnalyzerKeyEventMessage::FrameMessages();
    ASSERT_GE(events.size(), 2u);
    // A scene change records two events, first the Scene event and then a Tag with the new name.
    EXPECT_EQ(events[events.size() - 2].messageType, "Scene");
    EXPECT_EQ(events.back().messageType, "Tag");
    EXPECT_EQ(events.back().messageInfo, "Battle");
    PerfAnalyzerAgent::SaveReport();
    EXPECT_EQ(saves.back(), "Battle asked");
    // The requested save added no key event of its own: the tag of the scene change is still the
    // last one.
    EXPECT_EQ(PerfAnalyzerKeyEventMessage::FrameMessages().back().messageInfo, "Battle");
}

TEST_F(PerfAnalyzerCoreTest, StoredTestIdBeatsThePlayerIdAcrossARestart) {
    RegisterStandIns();
    EXPECT_EQ(PerfAnalyzer::PlayerId(), "Phone & Model = #1");  // the device model at first
    ASSERT_TRUE(StartAnalyzer(kReply));
    PerfAnalyzerAgent::SetTestPlayerId("tester-1");
    // Arrives after the test id and must not replace it.
    PerfAnalyzerAgent::SetPlayerId("player-2");
    EXPECT_EQ(PerfAnalyzer::PlayerId(), "tester-1");
    PerfAnalyzerAgent::Dispose();
    RestartPlayer();
    // Reads the stored test id back after the player restart, so "player-3" loses against it as
    // well.
    PerfAnalyzer::UpdateLocalPlayerId();
    PerfAnalyzer::OnSetPlayerId("player-3");
    EXPECT_EQ(PerfAnalyzer::PlayerId(), "tester-1");
    // An empty test id lifts the priority. The result is an empty player id, not one of the ids
    // refused earlier, and the next ordinary id is accepted again.
    PerfAnalyzer::OnSetTestPlayerId("");
    EXPECT_EQ(PerfAnalyzer::PlayerId(), "");
    PerfAnalyzer::OnSetPlayerId("player-4");
    EXPECT_EQ(PerfAnalyzer::PlayerId(), "player-4");
}

class PerfLinuxCoreTest : public PerfAnalyzerCoreTest {
protected:
    // Set in the constructor, which runs before SetUp, so the platform is fixed by the time the
    // fixture prepares itself.
    PerfLinuxCoreTest() { platform_ = platform::RuntimePlatform::LinuxPlayer; }
};

TEST_F(PerfLinuxCoreTest, NoSyncRowAndNoScreenshotsWithoutReadBack) {
    RegisterStandIns();
    // Has to be set before the start, when the core decides which features to create.
    P().Facts().supportsAsyncGPUReadback = false;
    ASSERT_TRUE(StartAnalyzer(kReply));
    const auto inits = journal_.Of("Init");
    EXPECT_EQ(std::count(inits.begin(), inits.end(), "PerfanalyzerPersistentDataSync"), 0);
    EXPECT_EQ(std::count(inits.begin(), inits.end(), "PerfAnalyzerScreenShot"), 0);
    // The CPU feature is counted too, to show that only the two unsupported ones were left out.
    EXPECT_EQ(std::count(inits.begin(), inits.end(), "PerfAnalyzerCPU"), 1);
    const auto infos = Infos();
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "设备不支持异步GPU回读，截图功能已关闭"), 1);
}

TEST_F(PerfAnalyzerCoreTest, ConsoleRowOnlyWithTheDebugConsole) {
    RegisterStandIns();
    int opened = 0;
    Message_DebugConsole::SetInitUICallBack([&] { ++opened; });
    ASSERT_TRUE(StartAnalyzer(kReply, true));
    const auto inits = journal_.Of("Init");
    EXPECT_EQ(inits.back(), "PerfAnalyzerPerfDog");
    // The start itself opens the view once. The close message only clears the flag, and the open
    // message calls the callback again, which makes two.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Quorvel::Perf::PerfAnalyzerHost::IsOpenUI);
    Message_DebugConsole::ClosePerfanalyzerUI::Send();
    EXPECT_FALSE(Quorvel::Perf::PerfAnalyzerHost::IsOpenUI);
    Message_DebugConsole::OpenPerfanalyzerUI::Send();
    EXPECT_EQ(opened, 2);
    // The callback refers to a local of this test and is kept in static state, so it is taken back
    // before the test ends.
    Message_DebugConsole::SetInitUICallBack(nullptr);
}

TEST_F(PerfAnalyzerCoreTest, ProfilerLevelMessages) {
    RegisterStandIns();
    std::vector<int> changes, ids;
    int self = 0;
    const auto listen = [&] {
        MessageManager::AddListener(
            "1_31", Quorvel::Perf::MakeHandler<Message_DebugConsole::ProfilerLevelChange>(
                        &self, "t", [&](const auto& m) { changes.push_back(m.level); }));
        MessageManager::AddListener("1_32",
                                    Quorvel::Perf::MakeHandler<Message_DebugConsole::SetPlayerId>(
                                        &self, "t", [&](const auto&) { ids.push_back(1); }));
    };
    listen();
    // The level is kept although the analyzer is not running, and the first question after the
    // start is answered with it.
    PerfAnalyzer::OnSetProfilerLevel(1);  // not running: stored, nothing sent
    PerfAnalyzer::OnSetPlayerId("x");
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(StartAnalyzer(kReply));
    // The answer arrives before Send returns, so a local can take it. A result of -1 would mean
    // that nobody answered.
    const auto ask = [] {
        int answer = -1;
        Message_DebugConsole::GetProfilerLevel::Send([&](std::int32_t v) { answer = v; });
        return answer;
    };
    EXPECT_EQ(ask(), 1);
    // Over the bus, 0 stays 0 and any other number, negative ones included, becomes 1.
    struct Case {
        int sent;
        int answer;
    } cases[] = {{0, 0}, {5, 1}, {-3, 1}, {0, 0}};
    for (const auto& c : cases) {
        Message_DebugConsole::SetProfilerLevel::Send(c.sent);
        EXPECT_EQ(ask(), c.answer) << c.sent;
    }
    // One change message per set, even when the level stays the same: -3 maps to 1 again and is
    // still announced.
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 1, 0}));
    // The direct call maps unknown values the other way round: 7 gives 0 here, while 5 sent over
    // the bus gave 1.
    PerfAnalyzer::OnSetProfilerLevel(7);  // any other value is LowLevel
    EXPECT_EQ(changes.back(), 0);
    EXPECT_EQ(ask(), 0);
    PerfAnalyzer::OnSetPlayerId("y");
    // Only "y" was announced; "x" was set before the start.
    EXPECT_EQ(ids.size(), 1u);
}

// A feature's OnInit asking "1_26" is answered: the core listens first.
class AskingFeature : public StandInFeature {
public:
    AskingFeature(Journal& j, int& answer) : StandInFeature(j, false), answer_(answer) {}

protected:
    void OnInit() override {
        // Asks while the core is still initialising its features. The member is filled within the
        // send.
        Message_DebugConsole::GetProfilerLevel::Send([this](std::int32_t v) { answer_ = v; });
    }

private:
    int& answer_;
};

TEST_F(PerfAnalyzerCoreTest, FeatureInitIsAnsweredOnTheBus) {
    RegisterStandIns();
    int answer = -1;
    // Level 1 differs from both the starting value -1 and level 0, so the test can tell a real
    // answer from a default.
    PerfAnalyzer::OnSetProfilerLevel(1);
    PerfAnalyzer::RegisterFeature("PerfAnalyzerResourceCategory", [&] {
        return std::make_shared<AskingFeature>(journal_, answer);
    });
    ASSERT_TRUE(StartAnalyzer(kReply));
    EXPECT_EQ(answer, 1);
}

TEST_F(PerfAnalyzerCoreTest, DeviceSwitchesFollowTheUploadType) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(R"({"feature":"27,29","device_level":2,"time":1767225600})"));
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 启动"));
    EXPECT_NE(Quorvel::Perf::PerfAnalyzer::GroupId(), 0);
    const auto group = PerfAnalyzer::GroupId();
    PerfAnalyzerAgent::Dispose();
    ASSERT_TRUE(StartAnalyzer(kReply));
    // Each start gets a group id of its own, so two runs in the same process can be told apart.
    EXPECT_NE(PerfAnalyzer::GroupId(), group);
}

}  // namespace
}  // namespace perftest
