// The cost of the analyzer's entries reached from game threads: NetworkIn
// of a known id from 1, 4 and 8 threads while a player thread closes
// samples and drains (the main-thread pass, switch 4 closed); the threaded
// log callback alone (enqueue of a 200-byte message, the drop path) and a
// line through the engine log; the worst logic pass of the network queue
// (10000 messages over 250 ids); and the 60 fps tick with the log, crash,
// monitor, network and packet-loss features real. Heap allocations are
// counted process-wide.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "bench_alloc/AllocationCount.h"
#include "bench_alloc/perf/AnalyzerBenchRun.h"
#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "platform/engine/Player.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Perf;

using benchperf::Run;

// A player thread closing a sample (and draining) every frame.
class Pump {
public:
    Pump() {
        thread_ = std::thread([this] {
            Run run({&RegisterFrameFeature, &RegisterNetworkFeature});
            ready_ = PerfAnalyzer::IsInit() ? 1 : -1;
            while (!stop_) {
                run.player->RunFrame(501);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        while (ready_ == 0) std::this_thread::yield();
    }
    ~Pump() {
        stop_ = true;
        thread_.join();
    }
    bool Ready() const { return ready_ == 1; }

private:
    std::atomic<int> ready_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::unique_ptr<Pump> gPump;

// Allocations counted on the reporting threads (the pump's frames apart).
void BM_NetworkInKnownId(benchmark::State& state) {
    if (state.thread_index() == 0) {
        gPump = std::make_unique<Pump>();
        PerfAnalyzerAgent::NetworkIn("move", 32);  // the id's one allocation
    }
    const std::string id = "move";
    const auto before = benchalloc::ThreadAllocationCount();
    for (auto _ : state) PerfAnalyzerAgent::NetworkIn(id, 32);
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(benchalloc::ThreadAllocationCount() - before), benchmark::Counter::kAvgThreads);
    if (state.thread_index() == 0) {
        if (!gPump->Ready())
            state.SkipWithError("the analyzer did not start");
        gPump.reset();
    }
}
BENCHMARK(BM_NetworkInKnownId)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

const std::string kMessage200(200, 'e');
const std::string kStack = "at Game.Update (object \"bench\")";

void BM_LogCallbackEnqueue200Bytes(benchmark::State& state) {
    Run run({&RegisterLogFeature});
    auto* log = run.Feature<PerfAnalyzerLog>();
    if (!log) {
        state.SkipWithError("no log feature");
        return;
    }
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const auto before = benchalloc::AllocationCount();
        for (int i = 0; i < 20; ++i)
            log->OnLogCallbackHandler(kMessage200, kStack, platform::LogType::Log);
        allocs += benchalloc::AllocationCount() - before;
        state.PauseTiming();
        run.player->RunFrame(16);  // drains the 20
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_LogCallbackEnqueue200Bytes);

void BM_LogCallbackDropWhenFull(benchmark::State& state) {
    Run run({&RegisterLogFeature});
    auto* log = run.Feature<PerfAnalyzerLog>();
    if (!log) {
        state.SkipWithError("no log feature");
        return;
    }
    while (log->Waiting() < PerfAnalyzerLog::kMaxWaiting)
        log->OnLogCallbackHandler(kMessage200, kStack, platform::LogType::Error);
    const auto before = benchalloc::AllocationCount();
    for (auto _ : state) log->OnLogCallbackHandler(kMessage200, kStack, platform::LogType::Error);
    state.counters["allocs"] = static_cast<double>(benchalloc::AllocationCount() - before);
}
BENCHMARK(BM_LogCallbackDropWhenFull);

// A 200-byte line through the engine log (its lock, escaping, the no-op
// sink) reaching the callback on its drop path.
void BM_EngineLogLineToAFullQueue(benchmark::State& state) {
    Run run({&RegisterLogFeature});
    auto* log = run.Feature<PerfAnalyzerLog>();
    if (!log) {
        state.SkipWithError("no log feature");
        return;
    }
    while (log->Waiting() < PerfAnalyzerLog::kMaxWaiting) run.player->Log().Error(kMessage200);
    for (auto _ : state) run.player->Log().Error(kMessage200);
}
BENCHMARK(BM_EngineLogLineToAFullQueue);

// The logic pass's network part at its worst: 10000 queued messages over
// 250 ids into the tables (the queue filled and the sample closed outside
// the timing).
void BM_NetworkLogicPassWorst(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterNetworkFeature});
    if (!PerfAnalyzer::IsInit()) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    std::vector<std::string> ids;
    for (int i = 0; i < 250; ++i) ids.push_back("message." + std::to_string(i));
    for (auto _ : state) {
        state.PauseTiming();
        run.player->RunFrame(501);  // a close: the tables and the count start over
        for (int i = 0; i < 10000; ++i) PerfAnalyzerAgent::NetworkIn(ids[i % 250], i);
        state.ResumeTiming();
        PerfAnalyzerNetwork::OnProcessMessagesLoop();
    }
}
BENCHMARK(BM_NetworkLogicPassWorst)->Unit(benchmark::kMicrosecond);

// 60 fps ticks with these features real (nothing reported), ns per frame
// and allocations after 16 samples of warm-up.
void BM_PerfTickLogsNetwork(benchmark::State& state) {
    Run run({&RegisterFrameFeature, &RegisterLogFeature, &RegisterCrashFeature, &RegisterGUIFeature,
             &RegisterNetworkFeature, &RegisterPacketLossRateFeature});
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    benchperf::Ticker ticker(*run.player->Manual(), *registry, benchperf::GameLoad{});
    ticker.WarmUp();
    const auto before = benchalloc::AllocationCount();
    for (auto _ : state) ticker.Tick();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(benchalloc::AllocationCount() - before) /
        static_cast<double>(state.iterations()));
    state.counters["features"] = static_cast<double>(PerfAnalyzer::Running()->Features().size());
}
BENCHMARK(BM_PerfTickLogsNetwork);

}  // namespace
