// The launch-trace hot path a game hits on every stage: StageStart + StageOk,
// each saving the trace durably to the SQLite preference store.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "launcher/AppConfig.h"
#include "launcher/LaunchTraceRecorder.h"
#include "platform/engine/Player.h"

namespace {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::LaunchTraceRecorder;


// A launch has a few dozen stages; start a new trace every so many pairs so
// the stored trace keeps a realistic size.
constexpr int kPairsPerLaunch = 32;

void BM_LaunchTraceStagePair(benchmark::State& state) {
    BenchFolder folder;
    platform::Player player(folder.ManualPlayerOptions());
    AppConfig::SetLaunchTraceReportBaseUrl("");  // nothing leaves the machine

    LaunchTraceRecorder recorder;
    recorder.Begin();
    int pairs = 0;
    for (auto _ : state) {
        recorder.StageStart("load_config_files");
        recorder.StageOk("load_config_files");
        if (++pairs % kPairsPerLaunch == 0) {
            state.PauseTiming();
            recorder.Complete();
            recorder = LaunchTraceRecorder();
            recorder.Begin();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LaunchTraceStagePair)->Unit(benchmark::kMicrosecond);

}  // namespace
