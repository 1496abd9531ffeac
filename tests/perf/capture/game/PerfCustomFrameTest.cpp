// Custom frame recorders: per sample the largest value of each recorder,
// floor and low 16 bits, listed from its first value in the report period
// on (0 without a value), names from the key table, the table emptied by a
// restart, and per-sample lists and entries that go back to their pools.
#include <gmock/gmock.h>

#include "perf/PerfAnalyzerKey.h"
#include "perf/MessageDebugConsole.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "tests/perf/capture/game/GameFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::CustomFrameDataPool;
using Quorvel::Perf::CustomFrameListPool;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerKey;
using Quorvel::Perf::PerfAnalyzerProtoData;
using ::testing::ElementsAre;
using Entry = PerfAnalyzerProtoData::CustomFrameData;

class PerfCustomFrameTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Quorvel::Perf::RegisterCustomFrameFeature();
        Quorvel::Perf::RegisterGUIFeature();
        ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
        Drained();  // the records before the test's own
        drained_.clear();
    }
    static std::int32_t Code(const char* name) { return PerfAnalyzerKey::StringToHash(name); }
    // A code no text was registered under.
    static std::int32_t UnknownCode() {
        std::int32_t code = 7;
        while (!PerfAnalyzerKey::GetStringForHash(code).empty()) ++code;
        return code;
    }
};

TEST_F(PerfCustomFrameTest, EachSampleListsTheLargestValueOfEveryRecorder) {
    const auto enemies = Code("enemies");
    const auto unknown = UnknownCode();
    for (float v : {3.7f, 12.9f, 5.0f}) PerfAnalyzerAgent::SetCustomRecorder(enemies, v);
    PerfAnalyzerAgent::SetCustomRecorder(Code("negative.values"), -3.0f);
    PerfAnalyzerAgent::SetCustomRecorder(Code("negative.values"), -0.5f);
    PerfAnalyzerAgent::SetCustomRecorder(Code("big"), 70000.0f);
    PerfAnalyzerAgent::SetCustomRecorder(unknown, 2.0f);
    RunSamples(1);
    RunSamples(1);  // no call: every recorder stays, with 0
    PerfAnalyzerAgent::SetCustomRecorder(Code("big"), 65535.9f);
    RunSamples(1);

    const auto records = Drained();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_THAT(records[0], ElementsAre(Entry{"enemies", 12}, Entry{"negative.values", 0},
                                        Entry{"big", 4464}, Entry{"", 2}));
    EXPECT_THAT(records[1], ElementsAre(Entry{"enemies", 0}, Entry{"negative.values", 0},
                                        Entry{"big", 0}, Entry{"", 0}));
    EXPECT_THAT(records[2], ElementsAre(Entry{"enemies", 0}, Entry{"negative.values", 0},
                                        Entry{"big", 65535}, Entry{"", 0}));
}

TEST_F(PerfCustomFrameTest, ARestartListsOnlyRecordersSetAgain) {
    PerfAnalyzerAgent::SetCustomRecorder(Code("enemies"), 4);
    PerfAnalyzerAgent::SetCustomRecorder(Code("particles"), 9);
    RunSamples(1);
    ASSERT_EQ(Drained().size(), 1u);
    PerfAnalyzer::ALLReStart();
    RunSamples(1);
    PerfAnalyzerAgent::SetCustomRecorder(Code("particles"), 3);
    RunSamples(2);

    const auto records = Drained();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_THAT(records[0], ElementsAre(Entry{"enemies", 4}, Entry{"particles", 9}));
    EXPECT_TRUE(records[1].empty());
    EXPECT_THAT(records[2], ElementsAre(Entry{"particles", 3}));
    EXPECT_THAT(records[3], ElementsAre(Entry{"particles", 0}));
}

TEST_F(PerfCustomFrameTest, ListsAndEntriesReturnToTheirPools) {
    for (int s = 0; s < 4; ++s) {
        for (const char* name : {"a", "b", "c"}) PerfAnalyzerAgent::SetCustomRecorder(Code(name), 1);
        RunSamples(1);
        Drained();
    }
    // Every drained list came back; one list serves a sample at a time.
    const auto lists = CustomFrameListPool::Size();
    EXPECT_GE(lists, 1u);
    RunSamples(1);
    Drained();
    EXPECT_EQ(CustomFrameListPool::Size(), lists);

    // Fewer recorders: the reused list's extra entries go to the entry pool.
    const auto entries = CustomFrameDataPool::Size();
    PerfAnalyzer::ALLReStart();
    PerfAnalyzerAgent::SetCustomRecorder(Code("b"), 5);
    RunSamples(1);
    EXPECT_EQ(CustomFrameDataPool::Size(), entries + 2);
    const auto records = Drained();
    EXPECT_THAT(records.back(), ElementsAre(Entry{"b", 5}));
    // And they serve again when recorders come back.
    PerfAnalyzer::ALLReStart();
    for (const char* name : {"a", "b", "c"}) PerfAnalyzerAgent::SetCustomRecorder(Code(name), 2);
    RunSamples(1);
    EXPECT_EQ(CustomFrameDataPool::Size(), entries);
}

TEST_F(PerfCustomFrameTest, EveryFrameReportsItsCallsToTheMonitor) {
    Quorvel::Perf::Message_DebugConsole::SelfInfoEnabled::Send(true);
    RunSamples(1);
    Quorvel::Perf::PerfAnalyzerGUI* gui = nullptr;
    for (const auto& f : PerfAnalyzer::Running()->Features())
        gui = gui ? gui : dynamic_cast<Quorvel::Perf::PerfAnalyzerGUI*>(f.get());
    ASSERT_NE(gui, nullptr);
    gui->GetGUIInfo();  // a new table period
    for (int calls : {3, 0, 2}) {
        for (int i = 0; i < calls; ++i) PerfAnalyzerAgent::SetCustomRecorder(Code("enemies"), 1);
        P().RunFrame(16);
    }
    // Three frames reported 3, 0 and 2 calls.
    EXPECT_THAT(gui->GetGUIInfo(),
                testing::HasSubstr("[FPSCustomRecorder]</color>   调用次数：<color=#00ff11>5<"));
}

TEST_F(PerfCustomFrameTest, NothingIsRecordedWhileTheFeatureIsOff) {
    PerfAnalyzerAgent::Dispose();
    PerfAnalyzerAgent::SetCustomRecorder(Code("enemies"), 4);  // no crash, nothing kept
    EXPECT_FALSE(Quorvel::Perf::PerfAnalyzerCustomFrame::IsInit());
    EXPECT_EQ(CustomFrameListPool::Size(), 0u);
    EXPECT_EQ(CustomFrameDataPool::Size(), 0u);
}

}  // namespace
}  // namespace perftest
