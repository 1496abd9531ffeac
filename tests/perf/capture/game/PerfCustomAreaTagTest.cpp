// Custom areas and the position track: cell indexes, codes and keys
// (defined for every float), the cell size taking effect at the next
// period, the cells' totals and counted messages, distance and speeds, the
// track's interval ids, and the getters' copies on another thread.
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "perf/MessageDebugConsole.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "tests/perf/capture/game/GameFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Area = Quorvel::Perf::PerfAnalyzerCustomAreaTag;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The index is value over size, floored and kept in 16 bits. The code adds its magnitude, capped
// at 9999, to 10000 for an index of zero or more, or to 20000 for a negative one.
TEST(PerfAreaKeyTest, IndexesAndCodesOfACellSize) {
    struct Case {
        float v;
        std::int32_t size;
        std::int16_t id;
        std::int32_t code;
    };
    // Flooring keeps the two sides of zero apart: -0.1 at size 50 gives -1, where truncation would
    // put it in cell 0. 600000 / 50 = 12000 still fits the index, but its code stops at 19999. 3e6
    // / 50 = 60000 wraps to 60000 - 65536 = -5536, so its code takes the negative form, 25536.
    const Case cases[] = {
        {120, 50, 2, 10002},       {-30, 50, -1, 20001},       {0, 50, 0, 10000},
        {-0.1f, 50, -1, 20001},    {49.99f, 50, 0, 10000},     {50, 50, 1, 10001},
        {120, 80, 1, 10001},       {600000, 50, 12000, 19999}, {-600000, 50, -12000, 29999},
        {499950, 50, 9999, 19999}, {-499950, 50, -9999, 29999},
        // Beyond 16 bits the low bits, NaN and the infinities 0: all defined.
        {3e6f, 50, -5536, 25536},  {1e30f, 50, -1, 20001},     {kNaN, 50, 0, 10000},
        {kInf, 50, 0, 10000},      {-kInf, 50, 0, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.size);
        EXPECT_EQ(Area::GetId(c.v, c.size), c.id);
        EXPECT_EQ(Area::CreateAreaID(c.v, c.size), c.code);
    }
}

// The key is the x code plus 100000 times the z code: 120 gives 10002 and -30 gives 20001, hence
// 2000110002, just under the signed 32-bit maximum.
TEST(PerfAreaKeyTest, KeysWrapIn32BitsAndIgnoreY) {
    EXPECT_EQ(Area::GetAreaID(120, 0, -30, 50), 2000110002);
    EXPECT_EQ(Area::GetAreaID(120, 1e9f, -30, 50), 2000110002);
    // The full sum is 2999929999; less 2^32 that is -1295037297. Such a key still identifies a
    // cell, so its sign carries no meaning.
    EXPECT_EQ(Area::GetAreaID(0, 0, 0, 50), 1000010000);
    // 29999 + 29999 x 100000 wraps to a negative 32-bit key.
    EXPECT_EQ(Area::GetAreaID(-600000, 0, -600000, 50), -1295037297);
    // NaN and infinity both give index 0, so this key equals that of the cell at the origin.
    EXPECT_EQ(Area::GetAreaID(kNaN, kNaN, kInf, 50), 1000010000);
}

TEST(PerfAreaKeyTest, IntervalSpeedIsCeiledInSixteenBits) {
    struct Case {
        float distance;
        double seconds;
        std::uint16_t speed;
    };
    // Quotients round up, so 10 / 3 = 3.33 gives 4. Past 16 bits the value wraps instead of
    // saturating: 70000 - 65536 = 4464.
    const Case cases[] = {
        {17, 1.0, 17},      {10, 3.0, 4},      {65535, 1.0, 65535}, {70000, 1.0, 4464},
        {-1, 0.5, 0},       // no position in the interval
        {5, 0.0, 0},        // infinite quotient
        {0, 0.0, 0},        // NaN
        {kInf, 1.0, 0},     {0, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " / " << c.seconds);
        EXPECT_EQ(Area::IntervalSpeed(c.distance, c.seconds), c.speed);
    }
}

class PerfCustomAreaTagTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Quorvel::Perf::RegisterCustomAreaTagFeature();
        ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
        RunSamples(2);  // a frame rate to count
    }
    static void Pos(float x, float y, float z, float rx = 0, float ry = 0, float rz = 0) {
        PerfAnalyzerAgent::SetPointAndRota(x, y, z, rx, ry, rz);
    }
    static std::vector<Area::AreaData> Cells() { return Area::GetAreaDataList(); }
    static std::vector<Area::AreaPointRotaData> Track() { return Area::GetPointRotaDataList(); }
};

TEST_F(PerfCustomAreaTagTest, AFirstPositionOpensItsCell) {
    ASSERT_GT(PerfAnalyzer::Fps(), 0);
    Pos(120, 7, -30);
    // A new cell starts at one sample, the current frame rate and 0.1 s, before any frame runs in
    // it. The later tests on totals add these starting values to what they count.
    Area::AreaData expected;
    expected.tag = 2000110002;
    expected.xid = 2;
    expected.zid = -1;
    expected.frameIndex = 1;
    expected.avgFps = PerfAnalyzer::Fps();
    expected.frameTime = 0.1f;
    EXPECT_THAT(Cells(), testing::ElementsAre(expected));
    EXPECT_TRUE(Track().empty());  // the open interval is not listed
}

TEST_F(PerfCustomAreaTagTest, TheCellSizeTakesEffectAtTheNextPeriod) {
    EXPECT_EQ(Area::GetUseAreaSize(), 50);
    // 5 comes back as 10 once the restart applies it, so a request this small is raised.
    PerfAnalyzerAgent::SetAreaSize(5);
    EXPECT_EQ(Area::GetUseAreaSize(), 50);
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(Area::GetUseAreaSize(), 10);

    PerfAnalyzerAgent::SetAreaSize(80);
    Pos(120, 0, 0);
    EXPECT_EQ(Cells().at(0).xid, 12);  // still 10 wide
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(Area::GetUseAreaSize(), 80);
    EXPECT_TRUE(Cells().empty());
    // The same position moves from index 12 to 1, since 120 / 80 = 1.5 is floored. Cells of two
    // sizes would not be comparable, and the restart has emptied the list before the new size is
    // used.
    Pos(120, 0, 0);
    EXPECT_EQ(Cells().at(0).xid, 1);
}

TEST_F(PerfCustomAreaTagTest, BackAndForthContinuesBothCells) {
    const auto closesBefore = PerfAnalyzer::FrameIndex();
    // x of 10, 20 and 30 falls in cell 0 for 3 + 4 + 5 = 12 frames; 60 and 70 fall in cell 1 for 2
    // + 1 = 3. Returning must add to the existing entry, not open a third.
    const struct {
        float x;
        int frames;
    } walk[] = {{10, 3}, {60, 2}, {20, 4}, {70, 1}, {30, 5}};
    for (const auto& step : walk) {
        Pos(step.x, 0, 10);
        for (int i = 0; i < step.frames; ++i) P().RunFrame(16);
    }
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].index, 0);
    EXPECT_EQ(cells[1].index, 1);
    EXPECT_EQ(cells[0].xid, 0);
    EXPECT_EQ(cells[1].xid, 1);
    EXPECT_NEAR(cells[0].frameTime, 0.1f + 12 * 0.016f, 1e-5);
    EXPECT_NEAR(cells[1].frameTime, 0.1f + 3 * 0.016f, 1e-5);
    const int closes = PerfAnalyzer::FrameIndex() - closesBefore;
    // Each cell opens with a count of 1, hence the 2. Only the sum is checked, because which cell
    // a sample closes in depends on where the sample stood when the walk began.
    EXPECT_EQ(cells[0].frameIndex + cells[1].frameIndex, 2 + closes);
}

TEST_F(PerfCustomAreaTagTest, SampleEndsCountSamplesAndFpsIntoTheCell) {
    Pos(0, 0, 0);
    const float first = PerfAnalyzer::Fps();
    // Despite its name, avgFps holds a sum: the rate at opening plus one rate per closed sample.
    // Dividing it by frameIndex, here 1 + 3 = 4, gives the mean.
    float sum = first;
    for (int i = 0; i < 3; ++i) {
        RunSamples(1);
        sum += PerfAnalyzer::Fps();  // the rate of the window the close ended
    }
    const auto cell = Cells().at(0);
    EXPECT_EQ(cell.frameIndex, 4);
    EXPECT_NEAR(cell.avgFps, sum, 0.5f);
}

TEST_F(PerfCustomAreaTagTest, MessagesCountIntoTheCurrentCellAfterTheFirstPosition) {
    // Without a position there is no cell to count into, and these messages are not held back for
    // the first one: the counts checked below include none of them.
    Message_DebugConsole::FpsJank::Send();
    Message_DebugConsole::FpsBigJank::Send();
    Message_DebugConsole::FpsStutter::Send(0.5f);
    Message_DebugConsole::DebugErrorLog::Send(1);
    RunSamples(1);
    EXPECT_TRUE(Cells().empty());
    EXPECT_TRUE(Track().empty());

    Pos(0, 0, 0);
    for (int i = 0; i < 2; ++i) Message_DebugConsole::FpsJank::Send();
    Message_DebugConsole::FpsBigJank::Send();
    Message_DebugConsole::FpsStutter::Send(0.25f);
    for (int i = 0; i < 3; ++i) Message_DebugConsole::DebugErrorLog::Send(1);
    // x = 100 opens a second cell, so the jank sent next must count there and leave the first cell
    // at 2. No frame runs before the check, so the counts change during Send itself.
    Pos(100, 0, 0);
    Message_DebugConsole::FpsJank::Send();
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].jankCount, 2);
    EXPECT_EQ(cells[0].bigJankCount, 1);
    EXPECT_FLOAT_EQ(cells[0].stutter, 0.25f);
    EXPECT_EQ(cells[0].errorCount, 3);
    EXPECT_EQ(cells[1].jankCount, 1);
    EXPECT_EQ(cells[1].errorCount, 0);
}

TEST_F(PerfCustomAreaTagTest, DistanceOfAnIntervalAndTheNextOnesFirstPosition) {
    PerfAnalyzer::ALLReStart();
    // The first position only sets the starting point. The next two add 5 (a 3-4-5 triangle) and
    // 12, giving 17 while the interval is still open.
    Pos(0, 0, 0);
    Pos(3, 4, 0);
    Pos(3, 4, 12);
    EXPECT_FLOAT_EQ(Area::CountDistance(), 17);
    EXPECT_EQ(Area::GetAvgSpeed(), 17);  // under one second counts as one
    RunSamples(2);                       // the interval is saved, the next opened
    // The jump of 97 from the previous interval's last position is not counted; only the following
    // step of 3 is, giving 20.
    Pos(100, 4, 12);
    EXPECT_FLOAT_EQ(Area::CountDistance(), 17);
    Pos(100, 4, 15);
    EXPECT_FLOAT_EQ(Area::CountDistance(), 20);
    const auto track = Track();
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0].point, (Area::Vector3{3, 4, 12}));
}

TEST_F(PerfCustomAreaTagTest, AverageSpeedOverTheReportTime) {
    PerfAnalyzer::ALLReStart();
    Pos(0, 0, 0);
    Pos(600, 0, 0);
    while (PerfAnalyzer::GetReportUseTime() < 120) P().RunFrame(1000);
    // The bound keeps the expected speed exact: 600 / 120 = 5, and 600 / 121 = 4.96 still rounds
    // up to 5.
    ASSERT_LT(PerfAnalyzer::GetReportUseTime(), 121);
    EXPECT_EQ(Area::GetAvgSpeed(), 5);
    Pos(600, 0, 0);  // the new interval's first position
    // About 1e9 / 120 is over 8 million, so the average is capped at 60000. Infinity meets the
    // same cap, unlike IntervalSpeed, which turns it into 0.
    Pos(1e9f, 0, 0);
    EXPECT_EQ(Area::GetAvgSpeed(), 60000);
    Pos(kInf, 0, 0);
    EXPECT_EQ(Area::GetAvgSpeed(), 60000);
}

TEST_F(PerfCustomAreaTagTest, IntervalIdsFollowTheSampleIndex) {
    const std::uint16_t k = PerfAnalyzer::FrameIndex();
    P().RunFrame(16);
    Pos(1, 2, 3, 10, 20, 30);
    RunSamples(1);  // the end of k: the interval carries k, stays open
    EXPECT_TRUE(Track().empty());
    RunSamples(1);  // the end of k + 1 saves it
    auto track = Track();
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0].frameId, k);
    EXPECT_EQ(track[0].point, (Area::Vector3{1, 2, 3}));
    EXPECT_EQ(track[0].rota, (Area::Vector3{10, 20, 30}));
    EXPECT_EQ(track[0].speed, 0);  // one position: no distance
    // This interval spans the rest of sample k and all of k + 1, so it is longer than the half
    // second of the later ones.
    EXPECT_GT(track[0].frameTime, 0.5f);
    // Each end now saves the interval opened at the end before it, so three samples add the ids k
    // + 1 to k + 3. Point and rotation are not carried over from the saved interval.
    RunSamples(3);  // later intervals cover one sample each, without positions
    track = Track();
    ASSERT_EQ(track.size(), 4u);
    for (std::uint16_t i = 1; i < 4; ++i) {
        EXPECT_EQ(track[i].frameId, k + i);
        EXPECT_EQ(track[i].speed, 0);
        EXPECT_EQ(track[i].point, Area::Vector3{});
        EXPECT_NEAR(track[i].frameTime, 0.5f, 0.02f);
    }
}

TEST_F(PerfCustomAreaTagTest, OffTheGettersAnswerEmpty) {
    Pos(0, 0, 0);
    PerfAnalyzerAgent::Dispose();
    // Calls the collector directly, bypassing the agent, to show that a position arriving after
    // disposal creates no cell.
    Area::SetPointAndRota(1, 1, 1, 0, 0, 0);
    EXPECT_TRUE(Cells().empty());
    EXPECT_TRUE(Track().empty());
    EXPECT_EQ(Area::GetUseAreaSize(), 0);
    EXPECT_EQ(Area::GetAvgSpeed(), 0);
}

TEST_F(PerfCustomAreaTagTest, GettersOnAWorkerWhilePositionsArrive) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // A plain bool is enough: only the reader touches it until join, which orders its writes
    // before the check.
    bool indexed = true;
    std::thread reader([&] {
        while (!done) {
            // Index must equal list position in every copy; a copy taken halfway through an
            // insertion could break that.
            const auto list = Area::GetAreaDataList();
            for (std::size_t i = 0; i < list.size(); ++i)
                indexed = indexed && list[i].index == static_cast<std::int32_t>(i);
            (void)Area::GetPointRotaDataList();
            (void)Area::GetAvgSpeed();
            (void)Area::GetUseAreaSize();
            // Counted after a full round of getters. The main thread waits for the first one, so
            // the reader is known to be running before positions start to arrive.
            ++reads;
        }
    });
    while (reads == 0) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
        // The angle reaches 299 x 0.05 = 14.95 radians, over two laps of a circle of radius 200,
        // so cells are both opened and revisited during the reads.
        const float a = static_cast<float>(i) * 0.05f;
        Pos(200 * std::cos(a), 0, 200 * std::sin(a));
        Message_DebugConsole::DebugErrorLog::Send(1);
        P().RunFrame(16);
    }
    done = true;
    reader.join();
    EXPECT_TRUE(indexed);
    const auto cells = Cells();
    EXPECT_GT(cells.size(), 4u);
    // One error is sent after each of the 300 positions, so the sum shows that none was lost or
    // counted twice, whichever cells they fell in.
    std::int32_t errors = 0;
    for (const auto& c : cells) errors += c.errorCount;
    EXPECT_EQ(errors, 300);
}

}  // namespace
}  // namespace perftest
