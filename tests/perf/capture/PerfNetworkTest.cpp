// The network collector: byte totals from many threads, per-id statistics
// after the drain, the limits, the sample close, pings and their spikes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace {

using namespace Quorvel::Perf;
using Net = PerfAnalyzerNetwork;
using NetworkData = PerfAnalyzerProtoData::NetworkData;

class PerfNetworkTest : public perftest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // The real frame pipeline, its logic pass on the main thread (drains
        // when the test asks), so the records can be read.
        RegisterStandIns();
        RegisterFrameFeature();
        RegisterNetworkFeature();
        PerfAnalyzerFrame::SetDrainObserver([this](const PerfAnalyzerProtoData::FrameData& f) {
            std::lock_guard lock(mutex_);
            records_.push_back(f.networkFrameData);
        });
        Reply(R"({"feature":"4","device_level":2,"time":1767225600})");  // no logic thread
        ASSERT_TRUE(StartWithCurrentReply());
        RunSamples(1);
        Drain();
        records_.clear();
    }
    void TearDown() override {
        PerfAnalyzerFrame::SetDrainObserver({});
        CaptureFixture::TearDown();
    }
    // The logic pass: the queue into the tables, then the ring.
    void Drain() {
        Net::OnProcessMessagesLoop();
        PerfAnalyzerFrame::SendFrameData();
    }
    // Closes one sample and drains it; its network record.
    PerfAnalyzerProtoData::NetworkFrameData Sample() {
        Net::OnProcessMessagesLoop();
        RunSamples(1);
        Drain();
        std::lock_guard lock(mutex_);
        EXPECT_FALSE(records_.empty());
        return records_.empty() ? PerfAnalyzerProtoData::NetworkFrameData{} : records_.back();
    }
    static std::map<std::string, NetworkData> ById(const std::vector<NetworkData>& list) {
        std::map<std::string, NetworkData> out;
        for (const auto& d : list) out[d.name] = d;
        return out;
    }

    std::mutex mutex_;  // the drain observer runs on the draining thread
    std::vector<PerfAnalyzerProtoData::NetworkFrameData> records_;
};

TEST_F(PerfNetworkTest, BytesFromEightThreadsAddUpExactlyAndIdsAggregateAfterTheDrain) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                PerfAnalyzerAgent::NetworkIn("move", t + 1);
                PerfAnalyzerAgent::NetworkOut(i % 2 ? "chat" : "", 10);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Net::AllInByte(), 500 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8));
    EXPECT_EQ(Net::AllOutByte(), 8 * 500 * 10);  // an empty id counts its bytes too
    const auto record = Sample();
    EXPECT_EQ(record.frameInByte, 18000);
    EXPECT_EQ(record.frameOutByte, 40000);
    ASSERT_EQ(record.inDataList.size(), 1u);
    EXPECT_EQ(record.inDataList[0], (NetworkData{"move", 18000, 8, 4000}));
    EXPECT_EQ(record.outDataList, (std::vector<NetworkData>{{"chat", 20000, 10, 2000}}));
    // The next sample starts from nothing.
    const auto next = Sample();
    EXPECT_EQ(next.frameInByte, 0);
    EXPECT_TRUE(next.inDataList.empty());
    EXPECT_EQ(Net::AllInByte(), 18000);
}

TEST_F(PerfNetworkTest, BeyondTenThousandMessagesNothingIsQueuedAndTheCountIsLoggedOnce) {
    for (int i = 0; i < 10001; ++i) PerfAnalyzerAgent::NetworkIn("flood", 1);
    auto record = Sample();
    EXPECT_EQ(record.frameInByte, 10001);
    ASSERT_EQ(record.inDataList.size(), 1u);
    EXPECT_EQ(record.inDataList[0].count, 10000);
    const auto lines = [] {
        int n = 0;
        for (const auto& t : Events("CustomLog")) n += t == "[Perfanalyzer] All Message Count:10001";
        return n;
    };
    EXPECT_EQ(lines(), 1);
    for (int i = 0; i < 10001; ++i) PerfAnalyzerAgent::NetworkIn("flood", 1);
    Sample();
    EXPECT_EQ(lines(), 1);  // no new maximum
}

TEST_F(PerfNetworkTest, ATableTakes250IdsAndACountStopsAt60000) {
    for (int i = 0; i < 251; ++i) PerfAnalyzerAgent::NetworkOut("id" + std::to_string(i), 2);
    PerfAnalyzerAgent::NetworkOut("id0", 3);  // an id already in keeps counting
    auto record = Sample();
    EXPECT_EQ(record.frameOutByte, 251 * 2 + 3);
    ASSERT_EQ(record.outDataList.size(), 250u);
    const auto ids = ById(record.outDataList);
    EXPECT_EQ(ids.count("id250"), 0u);
    EXPECT_EQ(ids.at("id0"), (NetworkData{"id0", 5, 3, 2}));

    PerfAnalyzerAgent::NetworkIn("zero", 0);  // a message of 0 bytes still counts
    record = Sample();
    EXPECT_EQ(ById(record.inDataList).at("zero"), (NetworkData{"zero", 0, 0, 1}));

    Net::NetworkMessage message;
    for (int i = 0; i < 60001; ++i) message.Add(1);
    EXPECT_EQ(message.count, 60000);
    EXPECT_EQ(message.totalByteCount, 60001);
}

// The close takes the sample's bytes in one step: what a row before the
// network row reports in the closing frame is in the sample, what a row
// after it (or another thread, after the take) reports is in the next.
TEST_F(PerfNetworkTest, BytesReportedAfterTheCloseTookThemCountInTheNextSample) {
    perftest::StandInFeature* before = nullptr;
    perftest::StandInFeature* after = nullptr;
    for (const auto& f : standIns_) {
        if (f->Key() == "PerfAnalyzerSerialize")
            before = f.get();
        if (f->Key() == "PerfAnalyzerPacketLossRate")
            after = f.get();
    }
    ASSERT_TRUE(before && after);
    before->onUpdate = [](bool closing) {
        if (closing)
            PerfAnalyzerAgent::NetworkIn("before", 5);
    };
    after->onUpdate = [](bool closing) {
        if (closing)
            PerfAnalyzerAgent::NetworkIn("after", 7);
    };
    EXPECT_EQ(Sample().frameInByte, 5);
    before->onUpdate = {};
    after->onUpdate = {};
    EXPECT_EQ(Sample().frameInByte, 7);
}

TEST_F(PerfNetworkTest, PingSpikesAgainstTheMeanOfTheLastThree) {
    struct Row {
        std::uint16_t last;
        int spikes;
        int big;
    };
    for (const auto& row : std::vector<Row>{{80, 0, 0}, {160, 1, 0}, {201, 1, 1}}) {
        SCOPED_TRACE(row.last);
        PerfAnalyzer::ALLReStart();
        for (int p : {50, 50, 50, static_cast<int>(row.last)}) PerfAnalyzerAgent::SetPing(static_cast<std::uint16_t>(p));
        for (int p : {50, 50, 50, static_cast<int>(row.last)}) PerfAnalyzerAgent::SetPhysicsPing(static_cast<std::uint16_t>(p));
        // Counted per 10 minutes of a report period of at least 1 s.
        EXPECT_EQ(Net::CountPingJank(), row.spikes * 600);
        EXPECT_EQ(Net::CountPingBigJank(), row.big * 600);
        EXPECT_EQ(Net::CountPingPhysicsJank(), row.spikes * 600);
        EXPECT_EQ(Net::CountPingPhysicsBigJank(), row.big * 600);
    }
}

TEST_F(PerfNetworkTest, AZeroPingEntersTheWindowAs3000AndTheFirstThreeAreNeverJudged) {
    PerfAnalyzer::ALLReStart();
    for (std::uint16_t p : {0, 0, 0, 2500}) PerfAnalyzerAgent::SetPing(p);
    EXPECT_EQ(Net::CountPingJank(), 0);  // 2500 against three 3000s
    EXPECT_EQ(Net::OnGetAvgPing(), 2500 / 4);  // the average takes the zeros as 0
    EXPECT_EQ(Sample().ping, 2500);

    PerfAnalyzer::ALLReStart();
    for (std::uint16_t p : {10, 10, 1000}) PerfAnalyzerAgent::SetPing(p);
    EXPECT_EQ(Net::CountPingJank(), 0);  // the third is not judged
    PerfAnalyzerAgent::SetPing(1000);    // against 340
    EXPECT_EQ(Net::CountPingJank(), 600);
}

TEST_F(PerfNetworkTest, TheAverageIsTheIntegerQuotientAndARestartClearsThePeriod) {
    EXPECT_EQ(Net::OnGetAvgPing(), 0);
    PerfAnalyzerAgent::SetPing(10);
    PerfAnalyzerAgent::SetPing(21);
    PerfAnalyzerAgent::SetPhysicsPing(7);
    EXPECT_EQ(Net::OnGetAvgPing(), 15);
    EXPECT_EQ(Net::OnGetAvgPhysicsPing(), 7);
    PerfAnalyzerAgent::NetworkIn("x", 100);
    for (std::uint16_t p : {50, 50, 300}) PerfAnalyzerAgent::SetPing(static_cast<std::uint16_t>(p));
    EXPECT_GT(Net::CountPingJank(), 0);

    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(Net::OnGetAvgPing(), 0);
    EXPECT_EQ(Net::CountPingJank(), 0);
    EXPECT_EQ(Net::AllInByte(), 0);
    // The sample's bytes and the queue go on.
    const auto record = Sample();
    EXPECT_EQ(record.frameInByte, 100);
    EXPECT_EQ(record.inDataList, (std::vector<NetworkData>{{"x", 100, 100, 1}}));
}

TEST_F(PerfNetworkTest, WithTheConsoleOpenEachSampleIsSentToIt) {
    PerfAnalyzerHost::IsOpenUI = true;
    BusCount<Message_DebugConsole::NetworkData> figures(this);
    BusCount<Message_DebugConsole::NetworkProtoData> ids(this);
    PerfAnalyzerAgent::NetworkIn("a", 4);
    PerfAnalyzerAgent::NetworkOut("b", 6);
    PerfAnalyzerAgent::SetPing(33);
    Sample();
    PerfAnalyzerHost::IsOpenUI = false;
    ASSERT_EQ(figures.count, 1);
    EXPECT_EQ(figures.records[0].inByte, 4);
    EXPECT_EQ(figures.records[0].outByte, 6);
    EXPECT_EQ(figures.records[0].ping, 33);
    EXPECT_EQ(figures.records[0].avgPing, 33);
    ASSERT_EQ(ids.count, 2);
    EXPECT_TRUE(ids.records[0].isIn);
    EXPECT_EQ(ids.records[0].sign, "a");
    EXPECT_FALSE(ids.records[1].isIn);
    EXPECT_EQ(ids.records[1].totalByteCount, 6);
}

TEST_F(PerfNetworkTest, OffTheEntriesDoNothingAndTheGettersAnswerZero) {
    PerfAnalyzerAgent::NetworkIn("a", 4);
    PerfAnalyzerAgent::Dispose();
    PerfAnalyzerAgent::NetworkIn("a", 4);
    Net::OnNetworkIn("a", 4);
    Net::OnSetPing(40);
    EXPECT_EQ(Net::AllInByte(), 4);  // the last value stays
    EXPECT_EQ(Net::OnGetAvgPing(), 0);
    EXPECT_EQ(Net::CountPingJank(), 0);
    EXPECT_FALSE(Net::IsInit());
}

}  // namespace
