// The cost of the game's own measurements: a value of a known recorder
// code, a position inside one cell, and the 60 fps tick with the custom
// recorders, labels and areas real (20 recorders set and the player moving
// every frame), the closing frames apart, and the tick with every capture
// row real. Heap allocations are counted process-wide after a warm-up.
#include <benchmark/benchmark.h>

#include "bench_alloc/AllocationCount.h"
#include "bench_alloc/perf/AnalyzerBenchRun.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerModel.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"

namespace {

using namespace Quorvel::Perf;
using benchperf::GameLoad;
using benchperf::Run;
using benchperf::Ticker;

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
        PerfAnalyzerAgent::SetPointAndRota(x, 2, 49 - x, 0, x, 0);  // cell (0, 0) only
        x = x > 48 ? 1 : x + 0.5f;
    }
    state.counters["allocs"] = static_cast<double>(benchalloc::AllocationCount() - before);
}
BENCHMARK(BM_SetPointAndRotaInOneCell);

// 60 fps frames with 20 recorders and a player walking a circle through
// several cells, the drain on the host's pass; plain and closing frames
// apart, allocations per frame after 16 samples.
void BM_PerfTickGameMeasurements(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterCustomFrameFeature, &RegisterCustomLabelFeature,
             &RegisterCustomAreaTagFeature});
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::SetCustomLabel("build", 1024);
    Ticker ticker(*run.player->Manual(), *registry, GameLoad{0, 20, true});
    ticker.WarmUp();
    benchperf::MeasureFrames(state, ticker);
    state.counters["cells"] = static_cast<double>(PerfAnalyzerCustomAreaTag::GetAreaDataList().size());
}
BENCHMARK(BM_PerfTickGameMeasurements);

// The capture side whole: every capture row real (the per-frame
// collectors, key events, logs, crashes, the monitor, network, packet
// loss and the game's measurements), a game timing 20 sections, setting
// 20 recorders and walking through cells, labels set.
void BM_PerfTickEveryCaptureFeature(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterCPUFeature, &RegisterGCFrameFeature,
             &RegisterMemoryFeature, &RegisterCustomFrameFeature, &RegisterBatteryLevelFeature,
             &RegisterGFXFeature, &RegisterModelFeature, &RegisterLogFeature, &RegisterCrashFeature,
             &RegisterGUIFeature, &RegisterCustomLabelFeature, &RegisterCustomAreaTagFeature,
             &RegisterNetworkFeature, &RegisterPacketLossRateFeature});
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::SetCustomLabel("build", 1024);
    Ticker ticker(*run.player->Manual(), *registry, GameLoad{20, 20, true});
    ticker.WarmUp();
    benchperf::MeasureFrames(state, ticker);
    state.counters["cells"] = static_cast<double>(PerfAnalyzerCustomAreaTag::GetAreaDataList().size());
}
BENCHMARK(BM_PerfTickEveryCaptureFeature);

}  // namespace
