// The live session's binary send of one encoded sample record (1.2 KB), as
// the analyzer's logic thread makes it while it holds the report byte
// store's lock (a mutex here): the client copies the bytes into its queue
// and returns; its I/O thread writes them. The second case has a server that
// stopped reading: the queue fills, further sends are dropped and counted,
// and the call must cost the same (the encoder never waits for the network).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "perf/report/live/PrefWSSocketClientStandard.h"
#include "platform/engine/Log.h"
#include "tests/support/LoopbackWebSocketServer.h"

namespace {

using Quorvel::Perf::PrefWSSocketClientStandard;

void RunSends(benchmark::State& state, bool serverReads) {
    platform::EngineLog log;
    log.SetSink([](platform::LogLevel, const std::string&) {});
    testsupport::LoopbackWebSocketServer server;
    PrefWSSocketClientStandard client({}, &log);
    client.Connect(server.Url(), "{}");
    if (!server.WaitForMessages(1)) {
        state.SkipWithError("the client did not connect");
        return;
    }
    if (!serverReads)
        server.StopReading();
    const std::vector<std::uint8_t> record(1200, 0x5A);
    std::mutex byteStoreLock;
    for (auto _ : state) {
        std::lock_guard lock(byteStoreLock);
        benchmark::DoNotOptimize(client.Send(record.data(), static_cast<std::int32_t>(record.size())));
    }
    state.counters["dropped"] = static_cast<double>(client.DroppedSends());
}

void BM_LiveSessionBinarySend(benchmark::State& state) { RunSends(state, true); }
void BM_LiveSessionBinarySendServerNotReading(benchmark::State& state) { RunSends(state, false); }

// Bounded counts: the reading server keeps every message it receives.
BENCHMARK(BM_LiveSessionBinarySend)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveSessionBinarySendServerNotReading)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
