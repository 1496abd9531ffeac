// The cells with the real per-frame collectors: the render counters' last
// closed sample raises the cell's maxima, and the CPU collector's jank
// messages (sent while the console's view is open) count into the cell
// the player is in.
#include <gmock/gmock.h>

#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Area = Quorvel::Perf::PerfAnalyzerCustomAreaTag;

class PerfAreaCollectorsTest : public CollectorFixture {
protected:
    void SetUp() override {
        CollectorFixture::SetUp();
        Quorvel::Perf::RegisterCustomAreaTagFeature();
    }
    void Render(std::int64_t setPass, std::int64_t draws, std::int64_t batches,
                std::int64_t vertices, std::int64_t triangles) {
        auto& c = P().RenderCounters();
        c.Set(c.Find(platform::kSetPassCallsCount), setPass);
        c.Set(c.Find(platform::kDrawCallsCount), draws);
        c.Set(c.Find(platform::kBatchesCount), batches);
        c.Set(c.Find(platform::kVerticesCount), vertices);
        c.Set(c.Find(platform::kTrianglesCount), triangles);
    }
    // Frames drawing these counts until a sample closed.
    void SampleDrawing(std::int64_t setPass, std::int64_t draws, std::int64_t batches,
                       std::int64_t vertices, std::int64_t triangles) {
        const auto before = PerfAnalyzer::FrameIndex();
        for (int guard = 0; guard < 1000 && PerfAnalyzer::FrameIndex() == before; ++guard) {
            Render(setPass, draws, batches, vertices, triangles);
            Frame(1000.0 / 60);
        }
    }
};

TEST_F(PerfAreaCollectorsTest, RenderMaximaOfTheLastClosedSample) {
    ASSERT_TRUE(Start());
    Samples(2);
    PerfAnalyzerAgent::SetPointAndRota(0, 0, 0, 0, 0, 0);
    SampleDrawing(30, 200, 40, 1500, 900);
    SampleDrawing(10, 100, 80, 500, 2500);
    const auto cell = Area::GetAreaDataList().at(0);
    EXPECT_EQ(cell.setPassCall, 30);
    EXPECT_EQ(cell.drawCall, 200);
    EXPECT_EQ(cell.batches, 80);
    EXPECT_EQ(cell.vertices, 2);   // thousands, rounded up
    // 900 and 2500 give 1 and 3; exact thousands are avoided, as 3000 x 0.001
    // in single precision rounds up to 4.
    EXPECT_EQ(cell.triangles, 3);

    // Another cell starts from 0 and takes what it sees from then on.
    PerfAnalyzerAgent::SetPointAndRota(100, 0, 0, 0, 0, 0);
    SampleDrawing(1, 2, 3, 3500, 4500);
    const auto second = Area::GetAreaDataList().at(1);
    EXPECT_EQ(second.drawCall, 100);  // the sample closed before it, then its own
    EXPECT_EQ(second.vertices, 4);
    EXPECT_EQ(second.triangles, 5);
}

TEST_F(PerfAreaCollectorsTest, JanksWhileTheConsoleIsOpenCountIntoTheCell) {
    Reply(kMainThreadReply);
    ASSERT_TRUE(StartWithCurrentReply(true));  // the console's view opens
    Samples(4, 16);                            // past the period's first second
    Frame(130);                                // a jank and a big jank before any position
    Samples(1, 16);
    EXPECT_TRUE(Area::GetAreaDataList().empty());

    PerfAnalyzerAgent::SetPointAndRota(0, 0, 0, 0, 0, 0);
    Samples(2, 16);
    Frame(130);                                // a jank and a big jank
    for (int i = 0; i < 3; ++i) Frame(16);     // the last three frames normal again
    Frame(90);                                 // a jank only
    Samples(2, 16);
    const auto cell = Area::GetAreaDataList().at(0);
    EXPECT_EQ(cell.jankCount, 2);
    EXPECT_EQ(cell.bigJankCount, 1);
    EXPECT_NEAR(cell.stutter, 0.130f + 0.090f, 1e-4);
}

TEST_F(PerfAreaCollectorsTest, JanksWithTheConsoleClosedAreNotCounted) {
    ASSERT_TRUE(Start());
    Samples(4, 16);
    PerfAnalyzerAgent::SetPointAndRota(0, 0, 0, 0, 0, 0);
    Frame(130);
    Samples(2, 16);
    const auto cell = Area::GetAreaDataList().at(0);
    EXPECT_EQ(cell.jankCount, 0);
    EXPECT_EQ(cell.bigJankCount, 0);
}

}  // namespace
}  // namespace perftest
