// The sync files with the logic thread on while the main thread keeps
// changing every list the report data reads (tags, key events, labels,
// areas and track, network and loss figures, the census): each record is
// mirrored whole, in order, beside the latest snapshot. Run under
// ThreadSanitizer by scripts/tsan.sh.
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

class PersistentDataSyncThreadTest : public SyncFixture {};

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
    // Paced on real time so the 8-slot ring never overflows.
    while (PerfAnalyzer::FrameIndex() < kSamples) {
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
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(PerfAnalyzerFrame::DroppedRecords(), 0);

    // The logic thread catches up (bounded).
    std::vector<int> ids;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        auto data = Bytes(Sync::DATA_URL);
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        ASSERT_EQ(Sync::WholeRecordsLength(bytes), static_cast<std::int32_t>(bytes.size()));
        ids.clear();
        ByteBuffer reader = ByteBuffer::Wrap(bytes);
        while (reader.ReadableLength() > 0)
            ids.push_back(PerfAnalyzerFrameRecord::Read(reader).frameId);
        if (static_cast<int>(ids.size()) >= kSamples || std::chrono::steady_clock::now() > end)
            break;
        P().RunFrame(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(ids.size(), static_cast<std::size_t>(kSamples));
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i));

    auto report = Bytes(Sync::REPORT_URL);
    ByteBuffer reader =
        ByteBuffer::Wrap({reinterpret_cast<std::uint8_t*>(report.data()), report.size()});
    const auto data = PerfAnalyzerReportData::ReadReportData(reader);
    EXPECT_EQ(reader.ReadableLength(), 0);
    EXPECT_GE(data.frameIndex, kSamples);
    EXPECT_FALSE(data.reportList.empty());
    EXPECT_FALSE(data.keyEvents.empty());
    EXPECT_GE(Header(Bytes(Sync::META_URL)).frameIndex, kSamples);
    EXPECT_TRUE(Sync::Running()->IsStartSave());
}

}  // namespace
}  // namespace perftest
