// The analyzer's byte layer: encoding into a pooled buffer, the pool's
// Allocate + Dispose pair and gzip of a report-sized body.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerGZIP.h"

namespace {

using Quorvel::Perf::ByteBuffer;
using Quorvel::Perf::ByteBufferPool;
using Quorvel::Perf::PerfAnalyzerGZIP;

// u16, i32, f32 and bool writes, as a frame record mixes them (11 bytes a
// round); the buffer is reset between rounds of 64, keeping its capacity.
void BM_PooledBufferWriteMix(benchmark::State& state) {
    // Taken once before the loop, so the timing covers the writes and the reset but not the pool.
    auto buffer = ByteBufferPool::Allocate();
    std::uint16_t u = 1;
    std::int32_t i = 100000;
    float f = 0.5f;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        buffer->Reset();
        for (int round = 0; round < 64; ++round) {
            buffer->Write(u);
            buffer->Write(i);
            buffer->Write(f);
            buffer->Write((round & 1) != 0);
            ++u;
            i += 7;
            f += 0.25f;
        }
        // Summed from the write position, 64 * 11 = 704 bytes an iteration, so the reported
        // throughput follows what was really written.
        bytes += buffer->WriteIndex();
        // The pointer escapes and memory counts as read, which keeps the compiler from dropping
        // stores that the next Reset would make useless.
        benchmark::DoNotOptimize(buffer->RawBuffer().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PooledBufferWriteMix);

// One Allocate + Dispose pair, uncontended; heap allocations counted after
// a warm-up that fills the pool.
void BM_PoolAllocateDispose(benchmark::State& state) {
    // Each buffer is released at the end of its scope, before the next Allocate, so one buffer at
    // a time is out, as in the timed loop.
    for (int warm = 0; warm < 16; ++warm) {
        auto buffer = ByteBufferPool::Allocate();
        buffer->Write(std::int32_t{1});
    }
    // Read after the warm-up so that first-use allocations stay out of the result. The count
    // covers the whole process, so other threads' allocations would show up in it.
    const std::uint64_t before = benchalloc::AllocationCount();
    for (auto _ : state) {
        auto buffer = ByteBufferPool::Allocate();
        benchmark::DoNotOptimize(buffer->RawBuffer().data());
    }
    const std::uint64_t allocations = benchalloc::AllocationCount() - before;
    // Already divided by the iterations, so the counter carries no averaging flag: 5 allocations
    // over 1000 pairs read 0.005, and 0 means that no pair reached the heap.
    state.counters["allocs_per_pair"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PoolAllocateDispose);

// 1200 records of about 1.2 KB, laid out like frame records: counters that
// move a little from sample to sample, function names from a fixed set.
std::vector<std::uint8_t> BodyLikeInput() {
    static const char* const kNames[] = {
        "PlayerController.Update", "EnemySpawner.Tick",   "UIManager.LateUpdate",
        "PhysicsStep.Simulate",   "NetworkClient.Poll",  "AudioMixer.Update",
        "CameraFollow.LateUpdate", "ParticlePool.Return", "Inventory.Refresh",
        "QuestTracker.Evaluate",  "MiniMap.Redraw",      "ChatChannel.Flush",
    };
    // The fixed seed gives the same body on every run, which keeps times and ratios comparable.
    // Adding, removing or reordering a jitter call shifts all later values and so changes the
    // input.
    std::mt19937 random(20240601);
    // Yields 0 to spread - 1, so jitter(4000) on a base of 16000 stays within 16000 to 19999.
    auto jitter = [&](int spread) { return static_cast<int>(random() % spread); };
    ByteBuffer body = ByteBuffer::Allocate(2048);
    std::int32_t memory[11] = {120, 96, 850, 1024, 1900, 300, 64, 210, 30, 0, 0};
    for (int record = 0; record < 1200; ++record) {
        body.Write(static_cast<std::uint16_t>(record));
        body.Write(std::int32_t{16000 + jitter(4000)});
        body.Write(static_cast<std::uint16_t>(record * 5));
        body.Write(static_cast<std::uint16_t>(5900 + jitter(200)));
        body.Write(static_cast<std::uint16_t>(300 + jitter(100)));
        body.Write(static_cast<std::uint16_t>(450 + jitter(100)));
        // Each flag is true about once in 20, so the flag bytes are mostly equal and compress
        // well.
        for (int flag = 0; flag < 4; ++flag) {
            body.Write(jitter(20) == 0);
        }
        const int functions = 34;
        // The count goes before its entries and must match the loop below; as one byte it can hold
        // at most 255.
        body.Write(static_cast<std::uint8_t>(functions));
        for (int k = 0; k < functions; ++k) {
            // The start moves on by one name per record: record 0 begins at index 0, record 13 at
            // index 1. With 34 entries over 12 names, each name comes up two or three times in a
            // record.
            body.Write(kNames[(k + record) % 12]);
            body.Write(std::int32_t{30 + jitter(5)});
            body.Write(static_cast<std::uint16_t>(jitter(3000)));
            body.Write(static_cast<std::uint16_t>(jitter(300)));
            body.Write(static_cast<std::uint16_t>(jitter(9000)));
        }
        body.Write(std::uint8_t{0});
        body.Write(std::uint8_t{static_cast<std::uint8_t>(jitter(3))});
        body.Write(static_cast<std::uint16_t>(jitter(50)));
        body.Write(static_cast<std::uint16_t>(jitter(200)));
        // Integer division makes this a slow fall, one step per 100 records, from 80 down to 69 at
        // record 1199.
        body.Write(static_cast<std::uint16_t>(80 - record / 100));
        body.Write(std::uint16_t{30});
        body.Write(std::uint16_t{45});
        // Taken by reference so that each value drifts by -1, 0 or +1 from the previous record
        // instead of starting over. The two that begin at 0 can go negative, which the signed
        // write allows.
        for (std::int32_t& value : memory) {
            value += jitter(3) - 1;
            body.Write(value);
        }
        body.Write(std::int32_t{2000 + jitter(500)});
        body.Write(std::int32_t{800 + jitter(200)});
        body.Write(static_cast<std::uint16_t>(40 + jitter(20)));
        body.Write(static_cast<std::uint16_t>(35 + jitter(20)));
        body.Write(std::uint8_t{0});
        body.Write(std::uint8_t{0});
        body.Write(static_cast<std::uint16_t>(120 + jitter(30)));
        body.Write(static_cast<std::uint16_t>(90 + jitter(20)));
        body.Write(std::int32_t{150 + jitter(20)});
        body.Write(std::int32_t{75 + jitter(10)});
        body.Write(static_cast<std::uint16_t>(60 + jitter(10)));
        body.Write(true);
        for (int marker = 0; marker < 32; ++marker) {
            body.Write(static_cast<std::uint16_t>(jitter(500)));
        }
    }
    const auto raw = body.RawBuffer();
    // Copies only up to the write position, because the raw buffer may be longer than what was
    // written and its unused tail would distort the size and the ratio.
    return {raw.begin(), raw.begin() + body.WriteIndex()};
}

// The input is built once, outside the timing; each iteration compresses the same bytes and also
// pays for creating and freeing the output vector.
void BM_GZipReportBody(benchmark::State& state) {
    const std::vector<std::uint8_t> input = BodyLikeInput();
    std::size_t compressed = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> out =
            PerfAnalyzerGZIP::GZipBytes(input, static_cast<std::int32_t>(input.size()));
        compressed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is in uncompressed input bytes. The factors are widened to 64 bits before
    // multiplying, as many iterations of a body over a megabyte pass the 32-bit range.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
    state.counters["input_bytes"] = static_cast<double>(input.size());
    // Input size over output size, so 4 would mean a quarter of the bytes remain. The last
    // iteration's size stands for all, since the input never changes.
    state.counters["ratio"] = static_cast<double>(input.size()) / static_cast<double>(compressed);
}
BENCHMARK(BM_GZipReportBody)->Unit(benchmark::kMillisecond);

}  // namespace
