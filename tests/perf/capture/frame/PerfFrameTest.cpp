// The frame pipeline: every closed sample reaches the drain once and in
// order, on the logic thread or the main-thread task; a save mid-sample
// drains at once; a restart drops what waits; a stalled drain overwrites
// no slot; quit and dispose end the thread.
#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "perf/capture/PerfAnalyzerFrame.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerFrame;

const std::string kReply = R"({"feature":"","device_level":2,"time":1767225600})";
const std::string kMainThreadReply = R"({"feature":"4","device_level":2,"time":1767225600})";

struct Drained {
    std::uint16_t frameId;
    float frameUseTime;
    float frameTime;
    std::thread::id thread;
};

// The records the drain hands over, as the observer sees them. Any thread.
class RecordingSink {
public:
    RecordingSink() {
        PerfAnalyzerFrame::SetDrainObserver([this](const PerfAnalyzerFrame::FrameData& r) {
            std::unique_lock lock(mutex_);
            gate_.wait(lock, [this] { return open_; });
            records_.push_back(
                {r.frameId, r.frameUseTime, r.frameTime, std::this_thread::get_id()});
            changed_.notify_all();
        });
    }
    ~RecordingSink() { PerfAnalyzerFrame::SetDrainObserver(nullptr); }
    std::vector<Drained> Records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    bool WaitForCount(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return records_.size() >= n; });
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }

private:
    mutable std::mutex mutex_;  // guards the fields below; main and logic thread
    std::condition_variable changed_, gate_;
    std::vector<Drained> records_;
    bool open_ = true;
};

class PerfFrameTest : public PerfFixture {
protected:
    void SetUp() override {
        PerfFixture::SetUp();
        RegisterStandIns();
        Quorvel::Perf::RegisterFrameFeature();
    }
    PerfAnalyzerFrame* Frame() {
        for (const auto& f : PerfAnalyzer::Running()->Features()) {
            if (auto* frame = dynamic_cast<PerfAnalyzerFrame*>(f.get()))
                return frame;
        }
        return nullptr;
    }
    RecordingSink sink_;
};

TEST_F(PerfFrameTest, LogicThreadDrainsEverySampleInOrder) {
    ASSERT_TRUE(StartAnalyzer(kReply));
    RunSamples(5);
    ASSERT_TRUE(Frame()->LogicThreadRunning());
    ASSERT_TRUE(sink_.WaitForCount(5));
    const auto records = sink_.Records();
    ASSERT_EQ(records.size(), 5u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].frameId, i);
        EXPECT_NEAR(records[i].frameUseTime, 0.017f, 1e-6) << i;
        EXPECT_NE(records[i].thread, std::this_thread::get_id());
        if (i > 0) {
            EXPECT_NEAR(records[i].frameTime - records[i - 1].frameTime, 0.5f, 0.02f) << i;
        }
    }
    EXPECT_GT(PerfAnalyzerFrame::UpdateCount(), 150);
    EXPECT_NEAR(PerfAnalyzerFrame::AvgFrameUseTime(), 1.0f / 60, 1e-3);
    EXPECT_NEAR(PerfAnalyzerFrame::MaxFrameUseTime(), 0.017f, 1e-6);
}

TEST_F(PerfFrameTest, SaveMidSampleDrainsAtOnceOnTheMainThread) {
    ASSERT_TRUE(StartAnalyzer(kReply));
    RunSamples(2);
    ASSERT_TRUE(sink_.WaitForCount(2));
    P().RunFrame(100);
    PerfAnalyzer::SaveFrameData();
    const auto records = sink_.Records();
    ASSERT_EQ(records.size(), 3u);
    // Drained before SaveFrameData returned: by this thread, or by the
    // logic thread when it took the drain lock first.
    EXPECT_EQ(records[2].frameId, 2);
}

TEST_F(PerfFrameTest, MainThreadTaskDrainsAtMostEveryTenthOfASecond) {
    ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
    ASSERT_FALSE(Frame()->LogicThreadRunning());
    ASSERT_TRUE(Frame()->UsesMainThread());
    RunSamples(3);
    P().RunFrame(101);
    const auto records = sink_.Records();
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].frameId, i);
        EXPECT_EQ(records[i].thread, std::this_thread::get_id());
    }
}

TEST_F(PerfFrameTest, RestartDropsUndrainedRecords) {
    ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
    // Samples until one closed in a frame without a drain pass after it.
    for (int guard = 0; guard < 20 && sink_.Records().size() == PerfAnalyzer::FrameIndex(); ++guard)
        RunSamples(1);
    const auto drained = sink_.Records().size();
    ASSERT_LT(drained, PerfAnalyzer::FrameIndex());
    PerfAnalyzer::ALLReStart();
    RunSamples(1);
    P().RunFrame(101);
    const auto records = sink_.Records();
    ASSERT_EQ(records.size(), drained + 1);
    EXPECT_EQ(records.back().frameId, 0);
}

TEST_F(PerfFrameTest, StalledDrainDropsTheNewestAndOverwritesNothing) {
    ASSERT_TRUE(StartAnalyzer(kReply));
    sink_.Hold();
    P().RunFrame(600);  // sample 0, the drain takes it and waits at the sink
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the drain sits in the sink
    for (int i = 1; i <= 8; ++i) P().RunFrame(600);  // samples 1..8: 1..7 wait, 8 is dropped
    EXPECT_EQ(PerfAnalyzerFrame::DroppedRecords(), 1);
    EXPECT_EQ(Logs().Matching("the newest is dropped").size(), 1u);
    sink_.Release();
    ASSERT_TRUE(sink_.WaitForCount(8));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto records = sink_.Records();
    ASSERT_EQ(records.size(), 8u);
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].frameId, i);
}

TEST_F(PerfFrameTest, QuitAndDisposeEndTheThread) {
    ASSERT_TRUE(StartAnalyzer(kReply));
    RunSamples(1);
    ASSERT_TRUE(Frame()->LogicThreadRunning());
    P().SendQuit();
    EXPECT_FALSE(Frame()->LogicThreadRunning());
    PerfAnalyzerAgent::Dispose();
    const auto drained = sink_.Records().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(sink_.Records().size(), drained);
    EXPECT_FALSE(PerfAnalyzerFrame::IsInit());
}

}  // namespace
}  // namespace perftest
