// The analyzer's steady state allocates nothing: after 16 warm-up samples,
// 2000 frames of 60 fps with sample closes, the main-thread drain and 20
// known timed sections per frame make no heap allocation on any thread.
// This program's global operator new counts every allocation (its own
// folder: the other test programs keep the ordinary one).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/UpdateRegister.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;

class PerfSteadyStateAllocationTest : public CollectorFixture {};

TEST_F(PerfSteadyStateAllocationTest, FramesSampleClosesAndSectionsAllocateNothing) {
    ASSERT_TRUE(Start(kMainThreadReply));
    PerfAnalyzerFrame::SetDrainObserver(nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) keys.push_back("GameLogic.Section." + std::to_string(i));
    auto registry = UpdateRegister::Instance();
    ASSERT_TRUE(registry);
    constexpr std::int64_t kFrameNs[] = {16666667, 16666667, 16666666};
    int frame = 0;
    const auto tick = [&] {
        const auto ns = kFrameNs[frame % 3];
        Clock().AdvanceRealtimeNs(ns - 20 * 40000);
        for (const auto& key : keys) {
            PerfAnalyzerAgent::BeginSample(key);
            Clock().AdvanceRealtimeNs(40000);
            PerfAnalyzerAgent::EndSample(key);
        }
        registry->OnUpdate(static_cast<float>(ns) / 1e9f);
        if (++frame % 7 == 0)
            PerfAnalyzerHost::OnUpdateLogic().Invoke();  // the host's 100 ms drain pass
    };
    while (PerfAnalyzer::FrameIndex() < 16) tick();
    const auto samplesBefore = PerfAnalyzer::FrameIndex();
    const auto before = benchalloc::AllocationCount();
    for (int i = 0; i < 2000; ++i) tick();
    const auto allocations = benchalloc::AllocationCount() - before;
    EXPECT_EQ(allocations, 0u);
    {
        const auto probe = benchalloc::AllocationCount();
        auto block = std::make_unique<std::string>(64, 'x');  // the counter counts
        EXPECT_GT(benchalloc::AllocationCount(), probe);
    }
    EXPECT_GE(PerfAnalyzer::FrameIndex() - samplesBefore, 60);
    EXPECT_EQ(PerfAnalyzerFrame::DroppedRecords(), 0);

    // The sections reached the records.
    std::vector<FrameData> drained;
    PerfAnalyzerFrame::SetDrainObserver([&](const FrameData& r) { drained.push_back(r); });
    for (int i = 0; i < 40; ++i) tick();
    PerfAnalyzerFrame::SendFrameData();
    ASSERT_FALSE(drained.empty());
    ASSERT_EQ(drained.back().cpuFrameData.samplerFrameList.size(), 20u);
    EXPECT_EQ(drained.back().cpuFrameData.samplerFrameList[0].key, keys[0]);
    EXPECT_GE(drained.back().cpuFrameData.samplerFrameList[0].count, 29);
}

}  // namespace
}  // namespace perftest
