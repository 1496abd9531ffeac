// The census times each kind's scan as the analyzer's own section through
// the real CPU collector: one "Perfanalyzer.UpdateAssetsRes<Kind>" entry
// in the sample that scanned the kind, with the scan's duration.
#include <gtest/gtest.h>

#include <set>

#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "platform/engine/LoadedObjects.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

class PerfResourceCategoryTimingTest : public CollectorFixture {
protected:
    void TearDown() override {
        platform::LoadedObjects::SetScriptForTest(nullptr);
        CollectorFixture::TearDown();
    }
};

TEST_F(PerfResourceCategoryTimingTest, EachScanIsATimedSectionOfItsKind) {
    platform::LoadedObjects::SetScriptForTest([this](platform::LoadedObjectKind) {
        Clock().AdvanceRealtimeNs(3000000);  // 3 ms a scan
        return std::vector<platform::LoadedObject>{};
    });
    Quorvel::Perf::RegisterResourceCategoryFeature();
    ASSERT_TRUE(Start());
    Samples(3);
    Quorvel::Perf::PerfAnalyzerAgent::StartResourceAssetsCheck();
    Samples(10);  // 7 kinds 0.5 s apart: within 5 s
    std::set<std::string> timed;
    for (const auto& r : Drained())
        for (const auto& s : r.cpuFrameData.samplerFrameList) {
            if (s.key.rfind("Perfanalyzer.UpdateAssetsRes<", 0) != 0)
                continue;
            EXPECT_TRUE(timed.insert(s.key).second) << s.key << " timed twice";
            EXPECT_EQ(s.count, 1);
            EXPECT_TRUE(s.maxTime == 3 || s.maxTime == 2) << s.key << " " << s.maxTime;
        }
    EXPECT_EQ(timed, (std::set<std::string>{
                         "Perfanalyzer.UpdateAssetsRes<Texture>", "Perfanalyzer.UpdateAssetsRes<Mesh>",
                         "Perfanalyzer.UpdateAssetsRes<Material>", "Perfanalyzer.UpdateAssetsRes<Shader>",
                         "Perfanalyzer.UpdateAssetsRes<AnimationClip>",
                         "Perfanalyzer.UpdateAssetsRes<AudioClip>", "Perfanalyzer.UpdateAssetsRes<Font>"}));
}

}  // namespace
}  // namespace perftest
