// The game's own measurements allocate nothing in steady state: 20 known
// recorders set and the player walking a circle through known cells every
// frame, with sample closes and the main-thread drain, after a warm-up
// lap. Its recorder lists and entries come back from their pools.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;

class PerfGameAllocationTest : public CollectorFixture {
protected:
    void SetUp() override {
        CollectorFixture::SetUp();
        RegisterCustomFrameFeature();
        RegisterCustomLabelFeature();
        RegisterCustomAreaTagFeature();
    }
};

TEST_F(PerfGameAllocationTest, RecordersAndPositionsAllocateNothing) {
    ASSERT_TRUE(Start(kMainThreadReply));
    PerfAnalyzerFrame::SetDrainObserver(nullptr);
    std::vector<std::int32_t> codes;
    for (int i = 0; i < 20; ++i)
        codes.push_back(PerfAnalyzerKey::StringToHash("Game.Recorder." + std::to_string(i)));
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    auto registry = UpdateRegister::Instance();
    ASSERT_TRUE(registry);
    constexpr std::int64_t kFrameNs[] = {16666667, 16666667, 16666666};
    constexpr int kLap = 600;  // frames of one circle
    int frame = 0;
    const auto tick = [&] {
        const auto ns = kFrameNs[frame % 3];
        Clock().AdvanceRealtimeNs(ns);
        for (std::size_t i = 0; i < codes.size(); ++i)
            PerfAnalyzerAgent::SetCustomRecorder(codes[i], static_cast<float>((frame + i) % 90));
        const float a = static_cast<float>(frame % kLap) * 6.2831853f / kLap;
        PerfAnalyzerAgent::SetPointAndRota(300 * std::cos(a), 0, 300 * std::sin(a), 0, a, 0);
        registry->OnUpdate(static_cast<float>(ns) / 1e9f);
        if (++frame % 7 == 0)
            PerfAnalyzerHost::OnUpdateLogic().Invoke();  // the host's 100 ms drain pass
    };
    while (frame < kLap || PerfAnalyzer::FrameIndex() < 16) tick();
    const auto cells = PerfAnalyzerCustomAreaTag::GetAreaDataList().size();
    const auto samplesBefore = PerfAnalyzer::FrameIndex();
    const auto before = benchalloc::AllocationCount();
    for (int i = 0; i < 2000; ++i) tick();
    const auto allocations = benchalloc::AllocationCount() - before;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GE(PerfAnalyzer::FrameIndex() - samplesBefore, 60);
    EXPECT_GT(cells, 10u);
    EXPECT_EQ(PerfAnalyzerCustomAreaTag::GetAreaDataList().size(), cells);

    // A new report period empties the recorders and the cells; filling them
    // again (every recorder's first value, the cells walked again) reuses
    // what the period before left.
    PerfAnalyzer::ALLReStart();
    const auto beforeRefill = benchalloc::AllocationCount();
    for (int i = 0; i < kLap + 40; ++i) tick();
    EXPECT_EQ(benchalloc::AllocationCount() - beforeRefill, 0u);
    EXPECT_EQ(PerfAnalyzerCustomAreaTag::GetAreaDataList().size(), cells);

    // The values reached the records.
    std::vector<FrameData> drained;
    PerfAnalyzerFrame::SetDrainObserver([&](const FrameData& r) { drained.push_back(r); });
    for (int i = 0; i < 40; ++i) tick();
    PerfAnalyzerFrame::SendFrameData();
    PerfAnalyzerFrame::SetDrainObserver(nullptr);
    ASSERT_FALSE(drained.empty());
    ASSERT_EQ(drained.back().customFrameData.size(), 20u);
    EXPECT_EQ(drained.back().customFrameData[3].name, "Game.Recorder.3");
}

}  // namespace
}  // namespace perftest
