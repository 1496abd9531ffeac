// The CPU collector: janks judged against the mean of the three frames
// before (not in a period's first second), fps drop and low samples, the
// pairing of timed sections into the record's per-function list, the rate
// helpers and the usage averages.
#include <gmock/gmock.h>

#include <string>

#include "perf/PerfAnalyzerAgent.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerCPU;

// The clock is advanced by hand, so section and frame lengths are exact to the nanosecond.
// Sections take time between frames, and that time becomes part of the frame that follows.
class PerfCPUTest : public CollectorFixture {
protected:
    // Janks and big janks in the records drained so far.
    std::pair<int, int> Janks() {
        // Adds up the flags of the records kept since the last ClearRecords(), so a caller has to
        // clear before the frame it wants judged.
        int jank = 0, big = 0;
        for (const auto& r : Drained()) {
            jank += r.cpuFrameData.isJank;
            big += r.cpuFrameData.isBigJank;
        }
        return {jank, big};
    }
    // Runs `section` between frames, then closes the sample; its record.
    template <class F>
    FrameData SampleWith(F section) {
        Samples(3);  // past the period's first second
        section();
        Samples(1);
        return Last();
    }
    void Section(const std::string& key, std::int64_t ns) {
        PerfAnalyzerAgent::BeginSample(key);
        Clock().AdvanceRealtimeNs(ns);
        PerfAnalyzerAgent::EndSample(key);
    }
    // Differences of real times since start-up may fall a hair short of
    // the whole millisecond: floor(2.9999...) is 2.
    static void ExpectMs(std::uint16_t ms, std::uint16_t expected) {
        EXPECT_TRUE(ms == expected || ms + 1 == expected) << ms << " for " << expected;
    }
    // The pointer refers into the record's own list, so the record must outlive it; callers keep
    // the record in a local variable for that reason.
    const Quorvel::Perf::PerfAnalyzerProtoData::SamplerFrameData* Find(const FrameData& r,
                                                                       const std::string& key) {
        for (const auto& s : r.cpuFrameData.samplerFrameList) {
            if (s.key == key)
                return &s;
        }
        return nullptr;
    }
};

// steadyMs sets the mean that frameMs is compared with. With 16 ms before, twice the mean is 32
// ms, and both 90 and 130 exceed it; with 120 ms before, the limit is 240 ms and 200 stays under
// it. Of the two janks, 130 ms is also a big one and 90 ms is not.
struct JankCase {
    const char* name;
    double steadyMs;  // frames before
    double frameMs;   // the judged frame
    bool restartFirst;  // judged inside the period's first second
    int janks, bigJanks;
};

TEST_F(PerfCPUTest, JanksAgainstTheMeanOfTheFramesBefore) {
    const JankCase cases[] = {
        {"16 ms then 90", 16, 90, false, 1, 0},
        {"16 ms then 130", 16, 130, false, 1, 1},
        {"120 ms then 200 (not above twice the mean)", 120, 200, false, 0, 0},
        {"16 ms then 200 in the first second", 16, 200, true, 0, 0},
    };
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing from one case's pace to the next can itself be a jank: 16 ms to 120 ms is more
        // than twice the mean. These samples absorb it, and the clearing below drops their
        // records.
        Samples(3, c.steadyMs);
        if (c.restartFirst) {
            PerfAnalyzer::ALLReStart();
            // Four frames give the judged frame the three predecessors it needs for a mean. They
            // last 64 ms, so the 200 ms frame still ends about 264 ms into the period, and the
            // missing jank is due to the first second rather than to a lack of history.
            for (int i = 0; i < 4; ++i) Frame(c.steadyMs);
        }
        ClearRecords();
        Frame(c.frameMs);
        // Closes the sample that holds the judged frame, since a record is not available before
        // that.
        Samples(2, c.steadyMs);
        EXPECT_EQ(Janks(), std::make_pair(c.janks, c.bigJanks));
    }
}

TEST_F(PerfCPUTest, FpsDropAndLowSamples) {
    struct Case {
        // The first two cases lie on either side of the drop limit: the rate falls by slightly
        // more than 8 fps in one and by about 7 in the other.
        const char* name;
        std::int64_t beforeNs, afterNs;  // frame spacing of the samples
        bool drop, low;
    };
    // Frames of 1/N s rounded to the ns: 60.0000024, 51.9999997,
    // 53.0000014 and 17.9999998 fps.
    const Case cases[] = {
        {"60 -> 52: a drop", 16666666, 19230770, true, false},
        {"60 -> 53: none", 16666666, 18867924, false, false},
        {"60 -> 18: a drop, low", 16666666, 55555556, true, true},
    };
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four samples give the judged one a predecessor at 60 fps and take the first case past
        // the period's first second. Dividing by 1e6 is undone by the rounding in Frame(), so the
        // spacing is the exact number of nanoseconds listed.
        Samples(4, static_cast<double>(c.beforeNs) / 1e6);
        ClearRecords();
        Samples(1, static_cast<double>(c.afterNs) / 1e6);
        const auto r = Last();
        EXPECT_EQ(r.cpuFrameData.isDropFps, c.drop);
        EXPECT_EQ(r.cpuFrameData.isLowFps, c.low);
    }
}

TEST_F(PerfCPUTest, NothingJudgedInTheFirstSecond) {
    ASSERT_TRUE(Start());
    PerfAnalyzer::ALLReStart();
    ClearRecords();
    // Frames of 55.6 ms are about 17.99 fps, a rate the previous test sees flagged as low. Here
    // the sample closes roughly half a second after the restart, so the flag must stay off.
    Samples(1, 55.6);  // a low sample inside the first second
    const auto r = Last();
    EXPECT_FALSE(r.cpuFrameData.isLowFps);
    EXPECT_FALSE(r.cpuFrameData.isDropFps);
}

TEST_F(PerfCPUTest, SectionsPairedIntoTheRecordsList) {
    ASSERT_TRUE(Start());
    {
        SCOPED_TRACE("300 calls of 0.01 ms are listed with count 300");
        const auto r = SampleWith([&] {
            // 300 calls of 10000 ns make 3 ms in total, enough to be listed, while a single call
            // floors to 0 ms. The count also has to exceed what 8 bits can hold.
            for (int i = 0; i < 300; ++i) Section("tiny", 10000);
        });
        const auto* s = Find(r, "tiny");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->count, 300);
        EXPECT_GE(s->totalFrameTime, 2);
        EXPECT_LE(s->totalFrameTime, 3);
        EXPECT_EQ(s->maxTime, 0);
    }
    {
        SCOPED_TRACE("0.5 ms in all is not listed");
        const auto r = SampleWith([&] { Section("short", 500000); });
        EXPECT_EQ(Find(r, "short"), nullptr);
    }
    {
        SCOPED_TRACE("the 241st key of a sample is not listed");
        const auto r = SampleWith([&] {
            // Each key lasts 2 ms, long enough to be listed by itself, so it is the limit of 240
            // keys and not the duration that leaves out key240.
            for (int i = 0; i < 241; ++i) Section("key" + std::to_string(i), 2000000);
        });
        EXPECT_EQ(r.cpuFrameData.samplerFrameList.size(), 240u);
        EXPECT_NE(Find(r, "key239"), nullptr);
        EXPECT_EQ(Find(r, "key240"), nullptr);
    }
    {
        SCOPED_TRACE("unmatched events: an end alone, a nested begin, an open begin");
        const auto r = SampleWith([&] {
            PerfAnalyzerAgent::EndSample("alone");
            PerfAnalyzerAgent::BeginSample("nested");
            Clock().AdvanceRealtimeNs(1000000);
            // The second begin does not restart the measurement: the first end closes the section
            // at 1 + 2 = 3 ms, and the second end finds nothing open. The section without an end
            // and the one with an empty key leave no entry.
            PerfAnalyzerAgent::BeginSample("nested");
            Clock().AdvanceRealtimeNs(2000000);
            PerfAnalyzerAgent::EndSample("nested");
            PerfAnalyzerAgent::EndSample("nested");
            PerfAnalyzerAgent::BeginSample("open");
            Clock().AdvanceRealtimeNs(5000000);
            PerfAnalyzerAgent::BeginSample("");
            Clock().AdvanceRealtimeNs(5000000);
            PerfAnalyzerAgent::EndSample("");
        });
        ASSERT_EQ(r.cpuFrameData.samplerFrameList.size(), 1u);
        const auto& s = r.cpuFrameData.samplerFrameList[0];
        EXPECT_EQ(s.key, "nested");
        EXPECT_EQ(s.count, 1);
        ExpectMs(s.maxTime, 3);
        ExpectMs(s.totalFrameTime, 3);
    }
    {
        SCOPED_TRACE("keys in first-seen order, the running total's peak");
        const auto r = SampleWith([&] {
            // Key "b" has two calls of 2 and 3 ms. Its longest call is 3 ms and its running total
            // peaks at 5; the check accepts 4 because the value may be floored just below the
            // whole millisecond.
            Section("b", 2000000);
            Section("a", 4000000);
            Section("b", 3000000);
        });
        ASSERT_EQ(r.cpuFrameData.samplerFrameList.size(), 2u);
        EXPECT_EQ(r.cpuFrameData.samplerFrameList[0].key, "b");
        EXPECT_EQ(r.cpuFrameData.samplerFrameList[0].count, 2);
        ExpectMs(r.cpuFrameData.samplerFrameList[0].maxTime, 3);
        EXPECT_GE(r.cpuFrameData.samplerFrameList[0].maxFrameTime, 4);
        EXPECT_EQ(r.cpuFrameData.samplerFrameList[1].key, "a");
    }
    {
        SCOPED_TRACE("a call of 0.1 s counts as excessive");
        // The counter is compared with its earlier value instead of with 1, so calls counted
        // before this block do not matter. The extra 0.5 ms keeps the call above 0.1 s even if the
        // time difference falls slightly short.
        const auto before = PerfAnalyzerCPU::ExcessiveCallTimer();
        SampleWith([&] { Section("slow", 100500000); });
        EXPECT_EQ(PerfAnalyzerCPU::ExcessiveCallTimer(), before + 1);
    }
    {
        SCOPED_TRACE("EnabledSample(false): an empty list");
        PerfAnalyzerAgent::EnabledSample(false);
        const auto r = SampleWith([&] { Section("off", 5000000); });
        EXPECT_TRUE(r.cpuFrameData.samplerFrameList.empty());
        // Switched on again so that the second half can show that sections are listed once more
        // after a pause.
        PerfAnalyzerAgent::EnabledSample(true);
        const auto again = SampleWith([&] { Section("on", 5000000); });
        EXPECT_NE(Find(again, "on"), nullptr);
    }
}

TEST_F(PerfCPUTest, BufferGrowsByTenThousandEvents) {
    ASSERT_TRUE(Start());
    const auto r = SampleWith([&] {
        // 6000 sections are 12000 begin and end events, more than ten thousand in a single sample.
        // A count of exactly 6000 means no pair was lost while the buffer grew.
        for (int i = 0; i < 6000; ++i) Section("many", 1000);
    });
    const auto* s = Find(r, "many");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 6000);
}

TEST_F(PerfCPUTest, RateHelpers) {
    struct Case {
        float count, seconds;
        std::uint16_t jank;
        std::int32_t stutter;
        std::uint16_t hour;
    };
    // For 3 events in 60 s the helpers give 3 * 600 / 60 = 30 per ten minutes, 3 * 10000 / 60 =
    // 500 ten-thousandths and 3 * 3600 / 60 = 180 per hour. In the third row the hourly value
    // would be 360000, which does not fit 16 bits.
    const Case cases[] = {
        {3, 60, 30, 500, 180},
        {1, 0.5f, 600, 10000, 3600},  // seconds below 1 count as 1
        {100, 1, 60000, 1000000, 65000},  // the hourly rate is capped
        {0, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(PerfAnalyzerCPU::CountJank(c.count, c.seconds), c.jank);
        EXPECT_EQ(PerfAnalyzerCPU::CountStutter(c.count, c.seconds), c.stutter);
        EXPECT_EQ(PerfAnalyzerCPU::CountHourData(c.count, c.seconds), c.hour);
    }
}

TEST_F(PerfCPUTest, UsageAveragesAndTheAbsentTotal) {
    device->appCpu = 12.7f;
    device->totalCpu = -1;  // the Android layer has no total
    ASSERT_TRUE(Start());
    Samples(4);
    const auto r = Last();
    // The fraction is cut, not rounded: 12.7 becomes 12. The total of -1 is recorded as 0, since a
    // negative value would turn into a huge one in an unsigned field.
    EXPECT_EQ(r.cpuFrameData.appCpuUsage, 12);
    EXPECT_EQ(r.cpuFrameData.totalAppCpuUsage, 0);
    EXPECT_EQ(PerfAnalyzerCPU::AvgAppCpuUsage(), 12);
    EXPECT_EQ(PerfAnalyzerCPU::AvgTotalCpuUsage(), 0);
    // The rate is stored in hundredths, so 60 fps appears as about 6000.
    EXPECT_GE(r.cpuFrameData.fps, 5900);
    EXPECT_LE(r.cpuFrameData.fps, 6100);
}

// Shows that a section list belongs to the sample it was measured in, even when draining lags
// behind. If waiting records shared one list, "first" and "second" would turn up together or in
// the wrong record.
TEST_F(PerfCPUTest, TwoWaitingRecordsCarryTheirOwnSections) {
    std::mutex gate;
    std::unique_lock hold(gate, std::defer_lock);
    Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver([&](const FrameData& r) {
        { std::lock_guard wait(gate); }  // the drain waits here while the test holds it
        std::lock_guard lock(mutex_);
        records_.push_back(r);
    });
    ASSERT_TRUE(Start(kThreadReply));
    // Taken after the start: the drain waits for the gate holding the ring's
    // and the observer's locks, so the test takes neither while holding it.
    hold.lock();
    // One frame of 600 ms is long enough to close a sample alone, so each Frame() call here
    // produces one record.
    Frame(600);  // sample 0: the logic thread takes it and waits
    // A real pause, not scripted time: it gives the logic thread a chance to pick up sample 0 and
    // block on the gate before the next sections are timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Section("first", 3000000);
    Frame(600);  // sample 1 waits
    Section("second", 4000000);
    Frame(600);  // sample 2 waits
    hold.unlock();
    std::vector<FrameData> records;
    // Polls for up to 200 * 20 ms = 4 s and stops as soon as three records have arrived. The copy
    // is made under mutex_ because the logic thread may still be appending.
    for (int i = 0; i < 200 && records.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(mutex_);
        records = records_;
    }
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(records[1].cpuFrameData.samplerFrameList.size(), 1u);
    EXPECT_EQ(records[1].cpuFrameData.samplerFrameList[0].key, "first");
    ASSERT_EQ(records[2].cpuFrameData.samplerFrameList.size(), 1u);
    EXPECT_EQ(records[2].cpuFrameData.samplerFrameList[0].key, "second");
}

}  // namespace
}  // namespace perftest
