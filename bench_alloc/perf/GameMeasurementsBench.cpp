// The cost of the game's own measurements: a value of a known recorder
// code, a position inside one cell, and the 60 fps tick with the custom
// recorders, labels and areas real (20 recorders set and the player moving
// every frame), the closing frames apart. Heap allocations are counted
// process-wide after a warm-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "bench_alloc/perf/AnalyzerBenchRun.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"

namespace {

using namespace Quorvel::Perf;
using benchperf::Run;

void BM_SetCustomRecorderKnownCode(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterCustomFrameFeature});
    if (!PerfAnalyzerCustomFrame::IsInit()) {
        state.SkipWithError("the recorders did not start");
        return;
    }
    const auto code = PerfAnalyzerKey::StringToHash("enemies");
    PerfAnalyzerAgent::SetCustomRecorder(code, 1);  // the recorder's one allocation
    float v = 0;
    const auto before = benchalloc::AllocationCount();
    for (auto _ : state) {
        PerfAnalyzerAgent::SetCustomRecorder(code, v);
        v += 1;
    }
    state.counters["allocs"] = static_cast<double>(benchalloc::AllocationCount() - before);
}
BENCHMARK(BM_SetCustomRecorderKnownCode);

void BM_SetPointAndRotaInOneCell(benchmark::State& state) {
    Run run({&RegisterCustomAreaTagFeature});
    if (!PerfAnalyzerCustomAreaTag::IsInit()) {
        state.SkipWithError("the areas did not start");
        return;
    }
    PerfAnalyzerAgent::SetPointAndRota(1, 0, 1, 0, 0, 0);  // the cell's entry
    float x = 1;
    const auto before = benchalloc::AllocationCount();
    for (auto _ : state) {
        PerfAnalyzerAgent::SetPointAndRota(x, 2, 40 - x, 0, x, 0);
        x = x > 48 ? 1 : x + 0.5f;
    }
    state.counters["allocs"] = static_cast<double>(benchalloc::AllocationCount() - before);
}
BENCHMARK(BM_SetPointAndRotaInOneCell);

// 60 fps frames with 20 recorders and a player walking a circle through
// several cells, the drain on the host's pass; mean ns of every frame and
// of the closing frames, allocations per frame after 16 samples.
void BM_PerfTickGameMeasurements(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterCustomFrameFeature, &RegisterCustomLabelFeature,
             &RegisterCustomAreaTagFeature});
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    std::vector<std::int32_t> codes;
    for (int i = 0; i < 20; ++i)
        codes.push_back(PerfAnalyzerKey::StringToHash("Game.Recorder." + std::to_string(i)));
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::SetCustomLabel("build", 1024);
    constexpr std::int64_t kFrameNs[] = {16666667, 16666667, 16666666};
    auto& clock = *run.player->Manual();
    int frame = 0;
    const auto tick = [&] {
        const auto ns = kFrameNs[frame % 3];
        clock.AdvanceRealtimeNs(ns);
        const float a = static_cast<float>(frame % 2000) * 0.003f;
        for (std::size_t i = 0; i < codes.size(); ++i)
            PerfAnalyzerAgent::SetCustomRecorder(codes[i], static_cast<float>((frame + i) % 90));
        PerfAnalyzerAgent::SetPointAndRota(300 * std::cos(a), 0, 300 * std::sin(a), 0, a, 0);
        const auto before = PerfAnalyzer::FrameIndex();
        const auto t0 = std::chrono::steady_clock::now();
        registry->OnUpdate(static_cast<float>(ns) / 1e9f);
        const auto t1 = std::chrono::steady_clock::now();
        if (++frame % 7 == 0)
            PerfAnalyzerHost::OnUpdateLogic().Invoke();
        return std::make_pair(PerfAnalyzer::FrameIndex() != before,
                              std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    };
    while (PerfAnalyzer::FrameIndex() < 16) tick();
    std::int64_t closingNs = 0, closingMax = 0, closes = 0;
    const auto allocsBefore = benchalloc::AllocationCount();
    for (auto _ : state) {
        const auto [closed, ns] = tick();
        if (closed) {
            closingNs += ns;
            closingMax = std::max(closingMax, ns);
            ++closes;
        }
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(benchalloc::AllocationCount() - allocsBefore) /
        static_cast<double>(state.iterations()));
    state.counters["closing_frame_mean_ns"] =
        closes ? static_cast<double>(closingNs) / static_cast<double>(closes) : 0;
    state.counters["closing_frame_max_ns"] = static_cast<double>(closingMax);
    state.counters["cells"] = static_cast<double>(PerfAnalyzerCustomAreaTag::GetAreaDataList().size());
}
BENCHMARK(BM_PerfTickGameMeasurements);

}  // namespace
