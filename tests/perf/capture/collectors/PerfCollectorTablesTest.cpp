// The GC, memory, render-counter, battery and marker collectors against
// the edge cases of their figures, each through real samples.
#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "perf/PerfAnalyzerAgent.h"
#include "tests/perf/capture/collectors/CollectorFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;

constexpr std::int64_t kMB = 1024 * 1024;

class PerfCollectorTablesTest : public CollectorFixture {
protected:
    // Frames of 1/60 s until a sample closed, `each` before every frame.
    FrameData SampleWith(const std::function<void()>& each, double ms = 1000.0 / 60) {
        // Clearing first means that Last() can return nothing older than this call. If no sample
        // closes within the guard, the result is a default record. `each` may run extra frames of
        // its own, which count towards the same sample.
        ClearRecords();
        const auto before = PerfAnalyzer::FrameIndex();
        for (int guard = 0; guard < 1000 && PerfAnalyzer::FrameIndex() == before; ++guard) {
            if (each)
                each();
            Frame(ms);
        }
        return Last();
    }
    static void ExpectMs(std::uint16_t ms, std::uint16_t expected) {
        EXPECT_TRUE(ms == expected || ms + 1 == expected) << ms << " for " << expected;
    }
};

// GC.

TEST_F(PerfCollectorTablesTest, GarbageCollectionPerSample) {
    auto& profiler = P().Profiler();
    profiler.SetManagedHeap(100 * kMB, 50 * kMB);
    ASSERT_TRUE(Start());
    EXPECT_EQ(PerfAnalyzerGCFrame::AvgGCTime(), 0.0f);
    // Sets the baseline for the growth measured in the next block.
    SampleWith(nullptr);
    {
        SCOPED_TRACE("growth of 70000 KB is recorded as its low 16 bits");
        // The growth is taken from the first heap figure, as the second stays at 50 MB. 70000 KB
        // does not fit 16 bits, and 70000 - 65536 = 4464 remains.
        profiler.SetManagedHeap(100 * kMB + 70000 * 1024, 50 * kMB);
        const auto r = SampleWith(nullptr);
        EXPECT_EQ(r.gcFrameData.gcHeapAlloc, 4464);
    }
    {
        SCOPED_TRACE("a shrinking heap records 0");
        // The difference is negative here; it is recorded as 0 instead of wrapping round to a
        // large unsigned value.
        profiler.SetManagedHeap(90 * kMB, 40 * kMB);
        EXPECT_EQ(SampleWith(nullptr).gcFrameData.gcHeapAlloc, 0);
    }
    {
        SCOPED_TRACE("a long frame without a collection records no collection time");
        int frame = 0;
        const auto r = SampleWith([&] {
            // Slips an additional 40 ms frame into the sample. With no collection it must not be
            // taken for collection time, nor enter the average.
            if (frame++ == 3)
                Frame(40);
        });
        EXPECT_EQ(r.gcFrameData.gcCount, 0);
        EXPECT_EQ(r.gcFrameData.gcTime, 0);
        EXPECT_EQ(PerfAnalyzerGCFrame::AvgGCTime(), 0.0f);
    }
    {
        SCOPED_TRACE("one collection: the sample's longest frame, wherever it was");
        int frame = 0;
        const auto r = SampleWith([&] {
            // The 45 ms frame comes well before the frame in which the collection count rises, yet
            // it supplies the collection time.
            if (frame == 2)
                Frame(45);
            if (frame++ == 10)
                profiler.SetCollectionCount(profiler.CollectionCount() + 1);
        });
        EXPECT_EQ(r.gcFrameData.gcCount, 1);
        ExpectMs(r.gcFrameData.gcTime, 45);
        // The average is in seconds. The earlier samples without a collection do not dilute it, or
        // it would be far below 0.045.
        EXPECT_NEAR(PerfAnalyzerGCFrame::AvgGCTime(), 0.045f, 1e-4);
    }
    {
        SCOPED_TRACE("300 collections wrap in 8 bits");
        const auto r = SampleWith([&, once = true]() mutable {
            // The flag lives inside the lambda, so the count jumps by 300 before the first frame
            // and stays put afterwards. 300 - 256 = 44 is what 8 bits keep.
            if (std::exchange(once, false))
                profiler.SetCollectionCount(profiler.CollectionCount() + 300);
        });
        EXPECT_EQ(r.gcFrameData.gcCount, 44);
    }
}

// Memory.

TEST_F(PerfCollectorTablesTest, MemoryPeaksAndGrowth) {
    ASSERT_TRUE(Start());
    // Before the first sample the peak and the growth are -1, meaning no value yet, while the Pss
    // figure already returns the device's 100.
    EXPECT_EQ(PerfAnalyzerMemory::MaxUseMemory(), -1);
    EXPECT_EQ(PerfAnalyzerMemory::DiffMemory(), -1);
    EXPECT_EQ(PerfAnalyzerMemory::TotalPssMemory(), 100);
    struct Step {
        std::int32_t reading, max, diff;
    };
    // The growth is the peak minus the first reading: a dip to 80 leaves it at 0 instead of -20,
    // and 130 gives 130 - 100 = 30.
    const Step steps[] = {{100, 100, 0}, {80, 100, 0}, {130, 130, 30}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.reading);
        device->useMemoryMB = s.reading;
        const auto r = SampleWith(nullptr);
        EXPECT_EQ(r.memoryFrameData.frameDeviceMemory, s.reading);
        EXPECT_EQ(PerfAnalyzerMemory::MaxUseMemory(), s.max);
        EXPECT_EQ(PerfAnalyzerMemory::DiffMemory(), s.diff);
        EXPECT_EQ(r.memoryFrameData.javaHeap, 7);
        EXPECT_EQ(r.memoryFrameData.nativeHeap, 9);
    }
    EXPECT_EQ(PerfAnalyzerMemory::MaxJavaHeap(), 7);
    EXPECT_EQ(PerfAnalyzerMemory::MaxNativeHeap(), 9);
    EXPECT_EQ(PerfAnalyzerMemory::MaxWebTotalMemory(), -1);  // the layer has none
}

TEST_F(PerfCollectorTablesTest, LuaMemoryOnlyRaisesItsPeak) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(PerfAnalyzerMemory::MaxLuaMemory(), -1);
    // A value below the initial -1 cannot raise the peak, whereas 0 can, so "measured as 0" stays
    // distinct from "not measured".
    PerfAnalyzerAgent::SetLuaMemory(-2);
    EXPECT_EQ(PerfAnalyzerMemory::MaxLuaMemory(), -1);
    PerfAnalyzerAgent::SetLuaMemory(0);
    EXPECT_EQ(PerfAnalyzerMemory::MaxLuaMemory(), 0);
    PerfAnalyzerAgent::SetLuaMemory(55);
    PerfAnalyzerAgent::SetLuaMemory(20);
    EXPECT_EQ(PerfAnalyzerMemory::MaxLuaMemory(), 55);
    // The record carries the latest value, 20, not the peak of 55. After a restart the peak
    // returns to -1, while the recorded value falls back to 0.
    EXPECT_EQ(SampleWith(nullptr).memoryFrameData.luaMemory, 20);
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(PerfAnalyzerMemory::MaxLuaMemory(), -1);
    EXPECT_EQ(SampleWith(nullptr).memoryFrameData.luaMemory, 0);
}

TEST_F(PerfCollectorTablesTest, UseMemoryLogMeasuresTheAction) {
    auto& profiler = P().Profiler();
    profiler.SetManagedHeap(100 * kMB, 50 * kMB);
    int runs = 0;
    // Before the start the action still runs but leaves no entry, which is why the list holds one
    // entry after the second call.
    PerfAnalyzerAgent::UseMemoryLog("before init", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(Start());
    SampleWith(nullptr);
    PerfAnalyzerAgent::UseMemoryLog("load map", [&] {
        ++runs;
        device->useMemoryMB = device->useMemoryMB + 5;
        // Only the second heap figure moves, from 50 to 52 MB, and that difference is the Mono
        // value of 2. The Pss value of 5 comes from the device reading raised in the line above.
        profiler.SetManagedHeap(100 * kMB, 52 * kMB);
    });
    EXPECT_EQ(runs, 2);
    auto list = PerfAnalyzerMemory::FuncList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].frameId, PerfAnalyzer::FrameIndex());
    EXPECT_EQ(list[0].funcName, "load map");
    const std::vector<PerfAnalyzerProtoData::MemoryData> expected = {{"Pss", 5}, {"Mono", 2}};
    EXPECT_EQ(list[0].list, expected);

    // The exception must reach the caller, and the interrupted action adds no entry: the list
    // still has size 1 afterwards.
    EXPECT_THROW(PerfAnalyzerAgent::UseMemoryLog("throws", [] { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // Below the required profiler level the action runs unmeasured. Callers can therefore wrap
    // real work in it without that work depending on the level.
    PerfAnalyzerAgent::UseMemoryLogHightLevel("low level", [&] { ++runs; });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(PerfAnalyzerMemory::FuncList().size(), 1u);
    PerfAnalyzerAgent::SetProfilerLevel(1);
    PerfAnalyzerAgent::UseMemoryLogHightLevel("high level", [&] { ++runs; });
    EXPECT_EQ(PerfAnalyzerMemory::FuncList().size(), 2u);
}

// Render counters.

TEST_F(PerfCollectorTablesTest, RenderCountersCappedAndScaled) {
    // The inputs begin with the set-pass count, but in `expected` it comes last, after draw calls,
    // batches, vertices and triangles. Vertices and triangles are expected in thousands, rounded
    // up, so 1500 becomes 2 and a single vertex becomes 1.
    struct Case {
        const char* name;
        std::int64_t setPass, draws, batches, vertices, triangles;
        PerfAnalyzerProtoData::GfxFrameData expected;
    };
    const Case cases[] = {
        {"70000 draws are 60000", 1, 70000, 5, 0, 0, {60000, 5, 0, 0, 1}},
        {"60000 stays 60000", 60000, 60000, 60001, 1, 1, {60000, 60000, 1, 1, 60000}},
        {"thousands rounded up", 0, 0, 0, 1500, 999, {0, 0, 2, 1, 0}},
    };
    ASSERT_TRUE(Start());
    EXPECT_EQ(PerfAnalyzerGFX::AvgDrawCall(), 0);
    EXPECT_EQ(PerfAnalyzerGFX::AvgVertices(), 0);
    auto& counters = P().RenderCounters();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = SampleWith([&] {
            counters.Set(counters.Find(platform::kSetPassCallsCount), c.setPass);
            counters.Set(counters.Find(platform::kDrawCallsCount), c.draws);
            counters.Set(counters.Find(platform::kBatchesCount), c.batches);
            counters.Set(counters.Find(platform::kVerticesCount), c.vertices);
            counters.Set(counters.Find(platform::kTrianglesCount), c.triangles);
        });
        EXPECT_EQ(r.gfxFrameData, c.expected);
        EXPECT_EQ(PerfAnalyzerGFX::frameDrawCall(), c.expected.drawCall);
    }
    // The peaks are built from the recorded values, after capping and scaling: 60000 rather than
    // 70000 draws, and 2 rather than 1500 vertices.
    EXPECT_EQ(PerfAnalyzerGFX::MaxDrawCall(), 60000);
    EXPECT_EQ(PerfAnalyzerGFX::MaxVertices(), 2);
    EXPECT_GT(PerfAnalyzerGFX::AvgDrawCall(), 0);
}

TEST_F(PerfCollectorTablesTest, ScreenSizeAtThePeriodsFirstSampleThenEveryThirtySeconds) {
    ASSERT_TRUE(Start());
    SampleWith(nullptr);
    EXPECT_EQ(PerfAnalyzerGFX::ScreenWidth(), P().Facts().screenWidth);
    // Saved before the platform's facts are overwritten, so the next sample can be shown to keep
    // the old width.
    const int width = P().Facts().screenWidth;
    P().Facts().screenWidth = 800;
    P().Facts().screenHeight = 600;
    SampleWith(nullptr);
    EXPECT_EQ(PerfAnalyzerGFX::ScreenWidth(), width);
    // One frame of 30 s lets the interval pass without running hundreds of frames.
    Frame(30000);
    SampleWith(nullptr);
    EXPECT_EQ(PerfAnalyzerGFX::ScreenWidth(), 800);
    EXPECT_EQ(PerfAnalyzerGFX::ScreenHeight(), 600);
    P().Facts().screenWidth = 640;
    // The restart makes the new width of 640 visible at once, without waiting for the interval to
    // run out.
    PerfAnalyzer::ALLReStart();
    SampleWith(nullptr);
    EXPECT_EQ(PerfAnalyzerGFX::ScreenWidth(), 640);
}

// Battery.

TEST_F(PerfCollectorTablesTest, BatteryDrainPerHour) {
    // Samples last half a second, so 120 of them make one minute. Losing 1 % in a minute is 60 %
    // per hour. A rising level gives 0 instead of a negative drain, and the -1 of a missing
    // battery is recorded as 0.
    struct Case {
        const char* name;
        float start, later;
        std::uint16_t drain;
        std::uint16_t recorded;
    };
    const Case cases[] = {
        {"80 % to 79 % over 120 samples", 0.80f, 0.79f, 60, 79},
        {"charging", 0.50f, 0.60f, 0, 60},
        {"no battery", -1.0f, -1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The level has to be set before Start(), because the drain is measured from the level
        // found there; the later value is what the samples see.
        P().SetBatteryLevel(c.start);
        ASSERT_TRUE(Start());
        P().SetBatteryLevel(c.later);
        Samples(120);
        EXPECT_EQ(PerfAnalyzer::FrameIndex(), 120);
        EXPECT_EQ(PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel(), c.drain);
        EXPECT_EQ(Last().batteryLevel.batteryLevel, c.recorded);
        // Ends this case's period, so the next pass starts again with its own first level; the
        // drain must also read 0 once the analyzer is disposed.
        PerfAnalyzerAgent::Dispose();
        EXPECT_EQ(PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel(), 0);
    }
}

// The clamp to 0 applies to the recorded values alone. The spans keep the raw readings: 20 - (-50)
// = 70 and 30 - (-20) = 50.
TEST_F(PerfCollectorTablesTest, NegativeTemperaturesRecordZeroSpansUseTheReadings) {
    device->cpuTemperature = -50;
    device->batteryTemperature = -20;
    ASSERT_TRUE(Start());
    auto r = SampleWith(nullptr);
    EXPECT_EQ(r.batteryLevel.cpuTemperature, 0);
    EXPECT_EQ(r.batteryLevel.batteryTemperature, 0);
    device->cpuTemperature = 20;
    device->batteryTemperature = 30;
    Samples(21);  // 10.5 s: one reading of each quantity
    r = Last();
    EXPECT_EQ(r.batteryLevel.cpuTemperature, 20);
    EXPECT_EQ(r.batteryLevel.batteryTemperature, 30);
    EXPECT_EQ(PerfAnalyzerBatteryLevel::DiffCpuTemperature(), 70);
    EXPECT_EQ(PerfAnalyzerBatteryLevel::DiffBatteryTemperature(), 50);
}

// Markers.

TEST_F(PerfCollectorTablesTest, MarkersAreZeroWithoutTheDevelopmentFlag) {
    ASSERT_TRUE(Start());
    auto& markers = P().Markers();
    EXPECT_FALSE(markers.Recording());
    // 50 ms is longer than the 34 ms that counts as an error in the next test, so the zeros here
    // come from the flag being off and not from a small value.
    const auto r = SampleWith([&] { markers.Add(markers.Find("BehaviourUpdate"), 50000000); });
    EXPECT_EQ(r.modelData, PerfAnalyzerProtoData::ModelData{});
    EXPECT_EQ(PerfAnalyzerModel::ErrorBehaviourUpdateTime(), 0);
    EXPECT_EQ(PerfAnalyzerModel::CountBehaviourUpdateTime(), 0);
}

TEST_F(PerfCollectorTablesTest, MarkersWithTheDevelopmentFlag) {
    // The flag and the removal of the marker both come before Start(), so the collector meets them
    // from the first sample on.
    PerfAnalyzer::SetIsDevelopmentForTest(true);
    auto& markers = P().Markers();
    markers.RemoveForTest("GC.Alloc");
    ASSERT_TRUE(Start());
    SampleWith(nullptr);
    EXPECT_TRUE(markers.Recording());
    const int behaviour = markers.Find("BehaviourUpdate");
    const int camera = markers.Find("Camera.Render");
    // Find() can no longer give this slot, so it is searched for in the name table. Wrapping the
    // name in a string_view compares the text, not the pointers.
    int gcAlloc = 0;  // its slot, though the engine no longer names it
    while (std::string_view(platform::ProfilerMarkers::Names()[gcAlloc]) != "GC.Alloc") ++gcAlloc;
    ASSERT_EQ(markers.Find("GC.Alloc"), -1);

    struct Case {
        std::int64_t behaviourNs, cameraNs;
        std::uint16_t behaviourMs, cameraMs;
    };
    // 33.0001 ms: a float a hair above 33 (0.033f is below it).
    const Case cases[] = {{34000000, 3000000, 34, 3}, {33000100, 0, 33, 0}, {0, 4000000, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviourMs);
        int frame = 0;
        const auto r = SampleWith([&] {
            ++frame;
            markers.Add(gcAlloc, 9000000);  // unknown to the engine: never read
            if (frame == 3)
                markers.Add(behaviour, c.behaviourNs);
            // Half the time in frame 5 and the full time in frame 6 tell the longest frame from
            // the sum: for 3 ms the sum would be 4.5, but 3 is expected.
            if (frame == 5)
                markers.Add(camera, c.cameraNs / 2);
            if (frame == 6)
                markers.Add(camera, c.cameraNs);  // the sample keeps each marker's longest frame
        });
        EXPECT_TRUE(r.modelData.isEnabled);
        EXPECT_EQ(r.modelData.script.behaviourUpdate, c.behaviourMs);
        EXPECT_EQ(r.modelData.render.cameraRender, c.cameraMs);
        EXPECT_EQ(r.modelData.gc.gcAlloc, 0);
    }
    EXPECT_EQ(PerfAnalyzerModel::ErrorBehaviourUpdateTime(), 1);
    // Integer division gives 67 / 2 = 33. The opening sample without marker times and the one at 0
    // are left out, otherwise the divisor would be larger than 2.
    EXPECT_EQ(PerfAnalyzerModel::CountBehaviourUpdateTime(), (34 + 33) / 2);
    EXPECT_EQ(PerfAnalyzerModel::CountCameraRenderTime(), 3);  // 7 / 2: the 0 sample not counted
    // Error count and averages belong to the period, so a restart brings them back to 0 although
    // the markers go on recording.
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(PerfAnalyzerModel::ErrorBehaviourUpdateTime(), 0);
    EXPECT_EQ(PerfAnalyzerModel::CountCameraRenderTime(), 0);
}

}  // namespace
}  // namespace perftest
