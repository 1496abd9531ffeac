// The analyzer's per-frame cost: the update registry's tick reaching the
// core's tick (0.5 s samples, Update and LateUpdate on the features) at
// 60 fps on the manual clock, with the frame pipeline and its per-frame
// collectors (CPU, GC, memory, battery, render counters, markers) and the
// key events real, no-op stand-ins in the other rows (the report side
// absent), the self-overhead monitor off, the drain on the host's 100 ms
// main-thread pass (switch 4 closed); heap allocations counted after a
// warm-up of 16 samples. Beside it the same run's baselines: the
// registry's tick with the analyzer off, and for the timed sections two
// clock reads and two 16-byte records written into a pre-filled array.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "bench_alloc/perf/AnalyzerBenchRun.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerModel.h"
#include "platform/engine/Player.h"
#include "platform/engine/SystemFiles.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Perf;
using benchperf::GameLoad;
using benchperf::kFrameNs;
using benchperf::Ticker;

// The frame pipeline with its per-frame collectors.
struct AnalyzerRun : benchperf::Run {
    AnalyzerRun()
        : Run({&RegisterFrameFeature, &RegisterCPUFeature, &RegisterGCFrameFeature,
               &RegisterMemoryFeature, &RegisterBatteryLevelFeature, &RegisterGFXFeature,
               &RegisterModelFeature}) {}
    ~AnalyzerRun() { PerfAnalyzerFrame::SetDrainObserver(nullptr); }
};

// Frames of the analyzer: non-closing and closing frames apart (times and
// allocations), the period's restart frame (every 8000 samples) apart.
void BM_PerfTick(benchmark::State& state) {
    AnalyzerRun run;
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    Ticker ticker(*run.player->Manual(), *registry, GameLoad{static_cast<int>(state.range(0))});
    ticker.WarmUp();
    benchperf::MeasureFrames(state, ticker);
    state.counters["dropped"] = PerfAnalyzerFrame::DroppedRecords();
}
BENCHMARK(BM_PerfTick)->Arg(0)->Arg(20)->ArgName("sections");

void BM_PerfTickBaselineAnalyzerOff(benchmark::State& state) {
    testsupport::TempDir data;
    platform::PlayerOptions options;
    options.dataFolder = data.Path();
    options.manualClock = true;
    platform::Player player(options);
    auto registry = std::make_shared<UpdateRegister>();
    auto& clock = *player.Manual();
    int frame = 0;
    const std::uint64_t before = benchalloc::AllocationCount();
    for (auto _ : state) {
        const auto ns = kFrameNs[frame++ % 3];
        clock.AdvanceRealtimeNs(ns);
        registry->OnUpdate(static_cast<float>(ns) / 1e9f);
    }
    state.counters["allocs"] = static_cast<double>(benchalloc::AllocationCount() - before);
}
BENCHMARK(BM_PerfTickBaselineAnalyzerOff);

// One BeginSample + EndSample through the facade (a known key); a sample
// closes every 30 pairs so the buffer is handed over as in a game.
void BM_PerfSamplePair(benchmark::State& state) {
    AnalyzerRun run;
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    Ticker ticker(*run.player->Manual(), *registry, GameLoad{});
    const std::string key = "Game.PhysicsStep";
    PerfAnalyzerAgent::BeginSample(key);
    PerfAnalyzerAgent::EndSample(key);
    ticker.WarmUp();
    std::uint64_t allocs = 0;
    int pairs = 0;
    for (auto _ : state) {
        PerfAnalyzerAgent::BeginSample(key);
        PerfAnalyzerAgent::EndSample(key);
        if (++pairs % 30 == 0) {
            state.PauseTiming();
            const auto before = benchalloc::AllocationCount();
            ticker.Tick();
            allocs += benchalloc::AllocationCount() - before;
            state.ResumeTiming();
        }
    }
    state.counters["frame_allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_PerfSamplePair);

// The same run's baseline: two clock reads and two 16-byte records
// written by index into a pre-filled array.
void BM_PerfSamplePairBaseline(benchmark::State& state) {
    AnalyzerRun run;
    struct Record {
        std::uint32_t key;
        std::uint32_t type;
        double time;
    };
    static_assert(sizeof(Record) == 16);
    std::vector<Record> records(10000);
    std::size_t at = 0;
    auto& clock = run.player->Clock();
    for (auto _ : state) {
        records[at] = {7, 0, static_cast<double>(clock.RealtimeNs()) / 1e9};
        records[at + 1] = {7, 1, static_cast<double>(clock.RealtimeNs()) / 1e9};
        at = at + 2 < records.size() ? at + 2 : 0;
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_PerfSamplePairBaseline);

// The worst logic pass: one sample of 10000 events over 240 keys, drained
// with a recording sink (a copy of the record).
void BM_PerfLogicPassWorst(benchmark::State& state) {
    AnalyzerRun run;
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    std::vector<PerfAnalyzerProtoData::FrameData> sink;
    sink.reserve(4);
    PerfAnalyzerFrame::SetDrainObserver(
        [&sink](const PerfAnalyzerProtoData::FrameData& r) { sink.push_back(r); });
    std::vector<std::string> keys;
    for (int i = 0; i < 240; ++i) keys.push_back("Game.Worst.Section." + std::to_string(i));
    auto& clock = *run.player->Manual();
    Ticker ticker(clock, *registry, GameLoad{});
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PerfAnalyzerFrame::SendFrameData();
        sink.clear();
        for (int i = 0; i < 5000; ++i) {
            const auto& key = keys[static_cast<std::size_t>(i) % keys.size()];
            PerfAnalyzerAgent::BeginSample(key);
            clock.AdvanceRealtimeNs(1000);
            PerfAnalyzerAgent::EndSample(key);
        }
        const auto index = PerfAnalyzer::FrameIndex();
        while (PerfAnalyzer::FrameIndex() == index) {
            // Frames without the host's pass until the sample closed.
            const auto ns = kFrameNs[0];
            clock.AdvanceRealtimeNs(ns);
            registry->OnUpdate(static_cast<float>(ns) / 1e9f);
        }
        state.ResumeTiming();
        PerfAnalyzerFrame::SendFrameData();
        state.PauseTiming();
        if (!sink.empty())
            listed = sink.back().cpuFrameData.samplerFrameList.size();
        state.ResumeTiming();
    }
    state.counters["listed_keys"] = static_cast<double>(listed);
}
BENCHMARK(BM_PerfLogicPassWorst)->Unit(benchmark::kMicrosecond);

// Two report periods (2 x 8001 samples) at full speed: resident memory
// and pool sizes after the first period and at the end.
void BM_PerfLongRun(benchmark::State& state) {
    for (auto _ : state) {
        AnalyzerRun run;
        auto registry = UpdateRegister::Instance();
        if (!PerfAnalyzer::IsInit() || !registry) {
            state.SkipWithError("the analyzer did not start");
            return;
        }
        Ticker ticker(*run.player->Manual(), *registry, GameLoad{20});
        const auto resident = [] {
            return static_cast<double>(platform::SystemFiles().ResidentKB().value_or(0));
        };
        int restarts = 0;
        double rssFirst = 0, poolFirst = 0, batchesFirst = 0;
        std::uint16_t last = 0;
        while (restarts < 2) {
            ticker.Tick();
            const auto index = PerfAnalyzer::FrameIndex();
            if (index < last) {
                if (++restarts == 1) {
                    rssFirst = resident();
                    poolFirst = static_cast<double>(PerfAnalyzerFrame::PooledRecords());
                    batchesFirst = static_cast<double>(PerfAnalyzerCPU::PooledEventBatches());
                }
            }
            last = index;
        }
        state.counters["rss_kb_after_first_period"] = rssFirst;
        state.counters["rss_kb_end"] = resident();
        state.counters["record_pool_first"] = poolFirst;
        state.counters["record_pool_end"] = static_cast<double>(PerfAnalyzerFrame::PooledRecords());
        state.counters["event_batches_first"] = batchesFirst;
        state.counters["event_batches_end"] =
            static_cast<double>(PerfAnalyzerCPU::PooledEventBatches());
    }
}
BENCHMARK(BM_PerfLongRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
