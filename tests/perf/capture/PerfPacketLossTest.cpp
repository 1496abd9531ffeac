// The packet-loss collector: outgoing probes per sample and their echoes,
// incoming numbering and its gaps, rates at report time, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace {

using namespace Quorvel::Perf;
using Loss = PerfAnalyzerProtoData::NetworkLossDataForID;
using Stamps = std::vector<std::uint16_t>;

// Tests run whole samples and then compare the collector's report with the probe numbers gathered
// in probes_. The stamps in a loss list are frame indexes, not probe or packet numbers.
// Per-connection rates are in ten-thousandths, so 2500 means 25 %, while the totals over the
// connections are plain fractions.
class PerfPacketLossTest : public perftest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        Start({&RegisterPacketLossRateFeature});
    }
    // Registers `id`, recording the probes asked for.
    void Listen(const std::string& id) {
        PerfAnalyzerAgent::AddListenerOutLossData(id, [this](std::uint16_t n) { probes_.push_back(n); });
    }
    // Fetches a new report on every call, so it reflects whatever was sent just before. A missing
    // id records a failure without aborting and returns a default entry, so the caller's remaining
    // expectations still run.
    static Loss Of(const std::string& id) {
        for (const auto& l : PerfAnalyzerPacketLossRate::OnGetNetworkLossList())
            if (l.id == id)
                return l;
        ADD_FAILURE() << "no entry " << id;
        return {};
    }
    std::vector<std::uint16_t> probes_;
};

TEST_F(PerfPacketLossTest, AProbeNeverEchoedBeforeALaterOneIsLost) {
    // Running 40 samples before the registration keeps probe numbers and frame indexes apart:
    // probe n is requested in sample 40 + n, which is why lost probe 3 is reported as 43.
    RunSamples(40);
    Listen("conn");
    RunSamples(4);
    EXPECT_EQ(probes_, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // Probe 3 is skipped, and the echo of 4 is what settles it as lost. One of four probes lost
    // gives 10000 * 1 / 4 = 2500.
    for (std::uint16_t echo : {1, 2, 4}) PerfAnalyzerAgent::SetOutLossIndex("conn", echo);
    PerfAnalyzerAgent::SetOutLossIndex("conn", 5);  // not requested yet
    PerfAnalyzerAgent::SetOutLossIndex("conn", 2);  // settled already
    const Loss loss = Of("conn");
    EXPECT_EQ(loss.outLossIndex, (Stamps{43}));
    EXPECT_EQ(loss.outLossRate, 2500);
    EXPECT_EQ(loss.inLossRate, 0);
    EXPECT_FLOAT_EQ(PerfAnalyzerPacketLossRate::OnGetOutLossRate(), 0.25f);
    EXPECT_EQ(Events("CustomLog").back(), "注册丢包监控 ID：conn");
}

TEST_F(PerfPacketLossTest, RemovingSettlesAllButTheTwoNewestProbes) {
    // Taken before the registration, so probe i carries the stamp start + i whatever index the
    // fixture begins at.
    const auto start = PerfAnalyzer::FrameIndex();
    Listen("conn");
    RunSamples(10);
    PerfAnalyzerAgent::SetOutLossIndex("conn", 6);  // 1 to 5 lost
    // At this point 7 to 10 are open. The removal writes off 7 and 8 but not 9 and 10, whose
    // echoes could still be on their way.
    PerfAnalyzerAgent::RemoveListenerOutLossData("conn");
    RunSamples(2);
    EXPECT_EQ(probes_.size(), 10u);  // no probe after the removal
    const Loss loss = Of("conn");    // the entry keeps counting in the report
    Stamps expected;
    for (int i : {1, 2, 3, 4, 5, 7, 8}) expected.push_back(static_cast<std::uint16_t>(start + i));
    EXPECT_EQ(loss.outLossIndex, expected);
    // Seven lost (1 to 5, 7 and 8) out of ten requested; 9 and 10 stay in the denominator although
    // they are not judged.
    EXPECT_EQ(loss.outLossRate, 7000);
    EXPECT_EQ(Events("CustomLog").back(), "删除丢包监控 ID：conn");
    PerfAnalyzerAgent::RemoveListenerOutLossData("conn");  // not listed any more: nothing
    EXPECT_EQ(Of("conn").outLossIndex, expected);
}

TEST_F(PerfPacketLossTest, IncomingNumbersAreJudgedAgainstTheFirstOne) {
    struct Row {
        const char* name;
        std::vector<std::uint16_t> numbers;
        std::uint16_t sample;
        Stamps stamps;
        std::int32_t rate;
    };
    RunSamples(20);
    // In the first row 100 to 104 makes five expected numbers with two missing, hence 4000. The
    // missing ones are stamped backwards from the current index 20, the last at 19 and the one
    // before at 18.
    const std::vector<Row> rows = {
        {"gap", {100, 101, 104}, 20, {18, 19}, 4000},
        {"late", {100, 101, 100, 102}, 20, {19}, 2000},  // 5 expected, 101 missing once more
        {"restart", {60000, 5, 6}, 20, {}, 0},
        {"wrap", {65534, 65535, 0, 2}, 20, {}, 0},  // a number below the base restarts it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's name serves as the connection id, so a row starts with no base number and
        // inherits nothing from the row before it.
        for (auto n : row.numbers) PerfAnalyzerAgent::SetInNetIndex(row.name, n);
        const Loss loss = Of(row.name);
        EXPECT_EQ(loss.inLossIndex, row.stamps);
        EXPECT_EQ(loss.inLossRate, row.rate);
        EXPECT_EQ(loss.outLossRate, 0);  // no probes requested
    }
}

// An empty id creates no entry, neither does an echo for an id that was not registered, and the
// totals must come out as 0 rather than as the NaN of 0 / 0.
TEST_F(PerfPacketLossTest, NoConnectionMeansAnEmptyListAndZeroTotals) {
    PerfAnalyzerAgent::SetInNetIndex("", 5);
    PerfAnalyzerAgent::AddListenerOutLossData("", [](std::uint16_t) {});
    PerfAnalyzerAgent::SetOutLossIndex("unknown", 1);
    EXPECT_TRUE(PerfAnalyzerPacketLossRate::OnGetNetworkLossList().empty());
    EXPECT_EQ(PerfAnalyzerPacketLossRate::OnGetOutLossRate(), 0.0f);
    EXPECT_EQ(PerfAnalyzerPacketLossRate::OnGetInLossRate(), 0.0f);
}

TEST_F(PerfPacketLossTest, TotalsCoverEveryConnectionAndARestartDropsThemAll) {
    Listen("a");
    // The echo re-enters the collector while it is still delivering the probe, so the collector
    // has to tolerate a call from inside its own callback.
    PerfAnalyzerAgent::AddListenerOutLossData("b", [](std::uint16_t n) {
        PerfAnalyzerAgent::SetOutLossIndex("b", n);  // echoed at once, from inside the callback
    });
    RunSamples(4);
    PerfAnalyzerAgent::SetOutLossIndex("a", 4);  // 1, 2, 3 lost
    // Numbers 1 and 3 span three expected packets with 2 missing: 10000 / 3 is cut to 3333.
    // Connection "a" received no numbers, so it adds nothing to the incoming total.
    for (std::uint16_t n : {1, 3}) PerfAnalyzerAgent::SetInNetIndex("b", n);
    const auto list = PerfAnalyzerPacketLossRate::OnGetNetworkLossList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(list[1].outLossRate, 0);
    EXPECT_EQ(list[1].inLossRate, 3333);
    // The total pools the probes of both connections, 3 lost of 4 + 4, instead of averaging the
    // two rates.
    EXPECT_FLOAT_EQ(PerfAnalyzerPacketLossRate::OnGetOutLossRate(), 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(PerfAnalyzerPacketLossRate::OnGetInLossRate(), 1.0f / 3.0f);

    PerfAnalyzer::ALLReStart();
    // Empties the test's own list, so that any probe seen after the restart would have to come
    // from a listener that survived it.
    probes_.clear();
    RunSamples(2);
    EXPECT_TRUE(probes_.empty());  // the game registers again for the new period
    EXPECT_TRUE(PerfAnalyzerPacketLossRate::OnGetNetworkLossList().empty());
}

TEST_F(PerfPacketLossTest, EntriesFromANetworkThreadWhileSamplesRun) {
    std::atomic<std::uint16_t> lastProbe{0};
    PerfAnalyzerAgent::AddListenerOutLossData("net", [&](std::uint16_t n) { lastProbe = n; });
    std::atomic<bool> stop{false};
    std::thread network([&] {
        // Skips 5, 15, ..., 995, which makes 100 gaps in 1000 numbers and a rate of 1000. The last
        // number, 1000, is sent, so every gap is closed by a later arrival, and the loop does not
        // look at stop, so the counts do not depend on timing.
        for (std::uint16_t n = 1; n <= 1000; ++n)
            if (n % 10 != 5)
                PerfAnalyzerAgent::SetInNetIndex("net", n);
        std::uint16_t echoed = 0;
        while (!stop) {
            const std::uint16_t probe = lastProbe;
            if (probe != echoed && probe % 10 != 0)
                PerfAnalyzerAgent::SetOutLossIndex("net", probe);
            // Updated for skipped probes as well, so a probe ending in 0 is passed over once and
            // not looked at again.
            echoed = probe;
            std::this_thread::yield();
        }
    });
    RunSamples(30);
    stop = true;
    network.join();
    const Loss loss = Of("net");
    EXPECT_EQ(loss.inLossIndex.size(), 100u);
    EXPECT_EQ(loss.inLossRate, 1000);
    // How many probes the thread catches depends on scheduling, so just the upper bound of 100 %
    // can be checked.
    EXPECT_LE(loss.outLossRate, 10000);
}

}  // namespace
