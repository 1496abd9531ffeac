// The sync files with the logic thread on while the main thread keeps
// changing every list the report data reads (tags, key events, labels,
// areas and track, network and loss figures, the census): each record is
// mirrored whole, in order, beside the latest snapshot. Run under
// ThreadSanitizer by scripts/tsan.sh.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "tests/perf/report/sync/SyncFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;

class PersistentDataSyncThreadTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        PerfAnalyzerFrame::SetDrainObserver([this](const PerfAnalyzerFrame::FrameData&) {
            drained_.fetch_add(1, std::memory_order_acq_rel);
        });
    }
    void TearDown() override {
        PerfAnalyzerAgent::Dispose();
        PerfAnalyzerFrame::SetDrainObserver({});
        SyncFixture::TearDown();
    }
    // Until the logic thread has handed on (and mirrored) n records; bounded.
    bool WaitDrained(int n) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (drained_.load(std::memory_order_acquire) < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::atomic<int> drained_{0};  // the logic thread counts, the test reads
};

TEST_F(PersistentDataSyncThreadTest, MirroringOnTheLogicThreadWhileTheMainThreadChangesEveryList) {
    RegisterPerfAnalyzerFeatures();  // every real feature
    ASSERT_TRUE(StartAnalyzer(kAllOpen));
    P().RunFrame(16);
    auto* frame = Running<PerfAnalyzerFrame>();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->LogicThreadRunning());
    ASSERT_NE(Sync::Running(), nullptr);

    constexpr int kSamples = 24;
    int step = 0;
    // Each sample closes once the one before was drained: the ring never
    // overflows, and the lists change while the logic thread mirrors.
    while (PerfAnalyzer::FrameIndex() < kSamples) {
        const int closed = PerfAnalyzer::FrameIndex();
        ++step;
        PerfAnalyzerAgent::SetTag("tag-" + std::to_string(step % 7));
        if (step % 10 == 0)
            PerfAnalyzerAgent::SetReportSign("sign " + std::to_string(step));
        PerfAnalyzerAgent::SetLog("line " + std::to_string(step));
        PerfAnalyzerAgent::SetCustomLabel("label", step);
        PerfAnalyzerAgent::SetCustomLabel("stage", "s" + std::to_string(step % 3));
        PerfAnalyzerAgent::SetPointAndRota(static_cast<float>(step % 50), 0,
                                           static_cast<float>(step % 30), 0,
                                           static_cast<float>(step % 360), 0);
        PerfAnalyzerAgent::NetworkIn("game", 100 + step);
        PerfAnalyzerAgent::NetworkOut("game", 50 + step);
        PerfAnalyzerAgent::SetPing(static_cast<std::uint16_t>(20 + step % 40));
        if (step % 40 == 0)
            PerfAnalyzerAgent::StartResourceAssetsCheck();
        P().RunFrame(step % 3 == 0 ? 16 : 17);
        if (PerfAnalyzer::FrameIndex() != closed) {
            ASSERT_TRUE(WaitDrained(PerfAnalyzer::FrameIndex()));
        }
    }
    ASSERT_EQ(PerfAnalyzerFrame::DroppedRecords(), 0);

    auto data = Bytes(Sync::DATA_URL);
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    ASSERT_EQ(Sync::WholeRecordsLength(bytes), static_cast<std::int32_t>(bytes.size()));
    std::vector<int> ids;
    ByteBuffer records = ByteBuffer::Wrap(bytes);
    while (records.ReadableLength() > 0)
        ids.push_back(PerfAnalyzerFrameRecord::Read(records).frameId);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kSamples));
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i));

    auto report = Bytes(Sync::REPORT_URL);
    ByteBuffer reader =
        ByteBuffer::Wrap({reinterpret_cast<std::uint8_t*>(report.data()), report.size()});
    const auto reportData = PerfAnalyzerReportData::ReadReportData(reader);
    EXPECT_EQ(reader.ReadableLength(), 0);
    EXPECT_EQ(reportData.frameIndex, kSamples);
    EXPECT_FALSE(reportData.reportList.empty());
    EXPECT_FALSE(reportData.keyEvents.empty());
    EXPECT_EQ(Header(Bytes(Sync::META_URL)).frameIndex, kSamples);
    EXPECT_TRUE(Sync::Running()->IsStartSave());
}

}  // namespace
}  // namespace perftest
