// The serializer allocates nothing a record in the steady state: after a
// warm-up that fills the buffer pool, encoding drained records (pooled
// buffer, the idle live session and sync files, the pre-sized store) makes
// no heap allocation, whatever the record's lists hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Proto = PerfAnalyzerProtoData;

class PerfSerializeAllocationTest : public CollectorFixture {};

TEST_F(PerfSerializeAllocationTest, EncodingDrainedRecordsAllocatesNothing) {
    RegisterSerializeFeature();
    ASSERT_TRUE(Start(kMainThreadReply));
    std::vector<Proto::FrameData> records(8);
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto& f = records[r];
        f.frameId = static_cast<std::uint16_t>(r);
        f.frameUseTime = 0.017f;
        for (int i = 0; i < 20; ++i)
            f.cpuFrameData.samplerFrameList.push_back(
                {"GameLogic.Section." + std::to_string(i), i, 1, 2, 3});
        for (int i = 0; i < 5; ++i)
            f.customFrameData.push_back({"recorder." + std::to_string(i), 7});
        for (int i = 0; i < 10; ++i) {
            f.networkFrameData.inDataList.push_back({"S2C." + std::to_string(i), 100, 50, 2});
            f.networkFrameData.outDataList.push_back({"C2S." + std::to_string(i), 40, 40, 1});
        }
        f.modelData.isEnabled = r % 2 == 0;
    }
    for (const auto& f : records) PerfAnalyzerSerialize::FrameDataSerialize(f);  // warm-up
    const std::uint64_t before = benchalloc::AllocationCount();
    for (int round = 0; round < 100; ++round)
        for (const auto& f : records) PerfAnalyzerSerialize::FrameDataSerialize(f);
    EXPECT_EQ(benchalloc::AllocationCount() - before, 0u);
    EXPECT_GT(PerfAnalyzerSerialize::CopyFrameBytes().size(), 100u * 8u * 600u);
}

}  // namespace
}  // namespace perftest
