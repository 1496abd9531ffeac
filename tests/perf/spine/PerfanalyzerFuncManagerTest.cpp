// The older switch manager, which nothing constructs: no query, the raw
// body as the list of ids, 30 rows.
#include <gmock/gmock.h>

#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfanalyzerFuncManager.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfanalyzerFuncManager;

// These tests build the manager directly instead of starting the agent, so SetUp has to provide
// the host object and the token itself.
class PerfFuncManagerTest : public PerfFixture {
protected:
    void SetUp() override {
        PerfFixture::SetUp();
        auto object = P().CreateObject("[PerfAnalyzer]");
        object->AddComponent<Quorvel::Perf::PerfAnalyzerHost>().Init();
        Quorvel::Perf::PerfAnalyzerToken::InitToken(
            kToken, Quorvel::Perf::PerfAnalyzerToken::UploadTypeEnum::Dev);
    }
    // Frames until one callback ran (bounded by 5 s of real time).
    void RunUntilAnswered() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The loop ends as soon as either counter is above zero, so a test that waits twice must
        // reset them in between.
        while (started_ + quit_ == 0 && std::chrono::steady_clock::now() < end) {
            P().RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::shared_ptr<PerfanalyzerFuncManager> Make() {
        return PerfanalyzerFuncManager::Create([this] { ++started_; }, [this] { ++quit_; });
    }
    int started_ = 0, quit_ = 0;
};

// The body is a bare list: 5 and 30 close their rows, 31 matches none and "x" is dropped.
TEST_F(PerfFuncManagerTest, RawBodyClosesTheListedRows) {
    Reply("5, 30,31,x");
    // Without a manager each switch asked here reads as closed. With one, an unknown id such as 31
    // reads as open.
    EXPECT_FALSE(PerfanalyzerFuncManager::OnCheckOpen(5));  // no manager yet
    auto manager = Make();
    RunUntilAnswered();
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(quit_, 0);
    ASSERT_EQ(manager->Table().size(), 30u);
    EXPECT_EQ(manager->Table().back().sign, "PerfAnalyzerStartGetHeap");
    EXPECT_FALSE(PerfanalyzerFuncManager::OnCheckOpen(5));
    EXPECT_FALSE(PerfanalyzerFuncManager::OnCheckOpen("PerfAnalyzerStartGetHeap"));
    EXPECT_TRUE(PerfanalyzerFuncManager::OnCheckOpen(31));  // no such row
    EXPECT_EQ(PerfanalyzerFuncManager::OnCheckValueInt(6), 1);
    const auto requests = server_.RequestsTo(kConfigPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[0].Header("Authorization"), kToken);
    manager->Clear();
    EXPECT_FALSE(PerfanalyzerFuncManager::IsInit());
    // Row 6 was open a moment ago; after Clear it reads as closed again.
    EXPECT_FALSE(PerfanalyzerFuncManager::OnCheckOpen(6));
}

// A body of -1 and a status of 500 both end in the quit callback and never in the start callback.
TEST_F(PerfFuncManagerTest, MinusOneOrAFailureQuits) {
    Reply("-1");
    auto manager = Make();
    RunUntilAnswered();
    EXPECT_EQ(quit_, 1);
    EXPECT_EQ(started_, 0);
    // Left at 1, this counter would make the second wait return at once, before the new manager
    // had its answer.
    quit_ = 0;
    Reply("", 500);
    auto second = Make();
    RunUntilAnswered();
    EXPECT_EQ(quit_, 1);
    EXPECT_TRUE(Logs().Contains("- StateCode 500"));
}

}  // namespace
}  // namespace perftest
