// The report format: encoding one frame record (a typical sample and a
// worst realistic one) with its bytes raw and after gzip, the serializer's
// steady state (pooled buffer, pre-sized store, live session idle: no heap
// allocation a record), and building and compressing the body of a
// 10-minute report (1200 typical samples).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_alloc/AllocationCount.h"
#include "bench_alloc/perf/AnalyzerBenchRun.h"
#include "perf/PerfAnalyzerProtoData.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerSerialize.h"

namespace {

using namespace Quorvel::Perf;
using Proto = PerfAnalyzerProtoData;

struct Shape {
    int functions, custom, networkIn, networkOut;
};
constexpr Shape kTypical{20, 5, 10, 10};
constexpr Shape kWorst{240, 255, 255, 255};

// A sample of the shape with varied figures (seeded), markers on.
Proto::FrameData MakeSample(const Shape& shape, std::uint16_t id, std::mt19937& random) {
    std::uniform_int_distribution<int> small(0, 200), big(0, 200000);
    Proto::FrameData f;
    f.frameId = id;
    f.frameUseTime = 0.016f + static_cast<float>(small(random)) * 0.0001f;
    f.frameTime = 0.5f * id;
    f.cpuFrameData.fps = static_cast<std::uint16_t>(5800 + small(random));
    f.cpuFrameData.appCpuUsage = static_cast<std::uint16_t>(small(random));
    f.cpuFrameData.totalAppCpuUsage = static_cast<std::uint16_t>(small(random) * 2);
    for (int i = 0; i < shape.functions; ++i)
        f.cpuFrameData.samplerFrameList.push_back(
            {"GameLoop.System" + std::to_string(i) + ".Update", 30 + small(random) % 5,
             static_cast<std::uint16_t>(small(random) % 4),
             static_cast<std::uint16_t>(small(random) % 9),
             static_cast<std::uint16_t>(small(random) % 30)});
    for (int i = 0; i < shape.custom; ++i)
        f.customFrameData.push_back(
            {"recorder_" + std::to_string(i), static_cast<std::uint16_t>(small(random))});
    f.gcFrameData = {1, static_cast<std::uint16_t>(small(random) % 5),
                     static_cast<std::uint16_t>(small(random))};
    f.batteryLevel = {80, 310, 420};
    f.memoryFrameData.totalAllocatedMemory = 800 + small(random);
    f.memoryFrameData.managedUsedSize = 120;
    f.memoryFrameData.nativeHeap = 300;
    auto& n = f.networkFrameData;
    n.frameInByte = big(random);
    n.frameOutByte = big(random) / 4;
    n.ping = static_cast<std::uint16_t>(40 + small(random) % 20);
    for (int i = 0; i < shape.networkIn; ++i)
        n.inDataList.push_back({"S2C_Message" + std::to_string(i), big(random) / 100, small(random),
                                static_cast<std::uint16_t>(1 + small(random) % 10)});
    for (int i = 0; i < shape.networkOut; ++i)
        n.outDataList.push_back({"C2S_Request" + std::to_string(i), big(random) / 400,
                                 small(random), static_cast<std::uint16_t>(1 + small(random) % 4)});
    f.gfxFrameData = {static_cast<std::uint16_t>(300 + small(random)), 150, 400, 300, 90};
    f.modelData.isEnabled = true;
    f.modelData.script.behaviourUpdate = 3;
    f.modelData.render.cameraRender = 6;
    return f;
}

// One record written into a pooled buffer; bytes per sample raw and after
// gzip (the record alone), heap allocations per record.
void EncodeRecord(benchmark::State& state, const Shape& shape) {
    std::mt19937 random(7);
    const auto sample = MakeSample(shape, 100, random);
    auto buffer = ByteBufferPool::Allocate();
    PerfAnalyzerFrameRecord::Write(*buffer, sample);  // grows to its size once
    const std::uint64_t before = benchalloc::AllocationCount();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        buffer->Reset();
        PerfAnalyzerFrameRecord::Write(*buffer, sample);
        bytes += buffer->WriteIndex();
        benchmark::DoNotOptimize(buffer->RawBuffer().data());
    }
    const std::uint64_t allocations = benchalloc::AllocationCount() - before;
    state.SetBytesProcessed(bytes);
    state.counters["raw_bytes"] = static_cast<double>(buffer->WriteIndex());
    state.counters["gzip_bytes"] = static_cast<double>(
        PerfAnalyzerGZIP::GZipBytes(buffer->RawBuffer(), buffer->WriteIndex()).size());
    state.counters["allocs_per_record"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_ReportRecordTypical(benchmark::State& state) {
    EncodeRecord(state, kTypical);
}
BENCHMARK(BM_ReportRecordTypical);

void BM_ReportRecordWorst(benchmark::State& state) {
    EncodeRecord(state, kWorst);
}
BENCHMARK(BM_ReportRecordWorst);

// The serializer's path of a drained record (pooled buffer, the idle live
// session and sync files, the store) in the steady state: the store is
// pre-sized by its first 2 MB and the run stays inside it.
void BM_ReportSerializeSteadyState(benchmark::State& state) {
    benchperf::Run run({&RegisterSerializeFeature});
    std::mt19937 random(11);
    std::vector<Proto::FrameData> samples;
    for (std::uint16_t i = 1; i <= 16; ++i) samples.push_back(MakeSample(kTypical, i, random));
    for (const auto& s : samples) PerfAnalyzerSerialize::FrameDataSerialize(s);  // warm the pool
    const std::uint64_t before = benchalloc::AllocationCount();
    std::size_t next = 0;
    for (auto _ : state) {
        PerfAnalyzerSerialize::FrameDataSerialize(samples[next]);
        next = (next + 1) % samples.size();
    }
    const std::uint64_t allocations = benchalloc::AllocationCount() - before;
    state.counters["allocs_per_record"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReportSerializeSteadyState)->Iterations(2000);

// GetReportSerialize of a 10-minute period: 1200 typical samples stored,
// the report data of an idle period, one gzip pass.
void BM_ReportBody10Minutes(benchmark::State& state) {
    benchperf::Run run({&RegisterSerializeFeature});
    std::mt19937 random(13);
    std::size_t raw = 0;
    for (std::uint16_t i = 1; i <= 1200; ++i) {
        const auto s = MakeSample(kTypical, i, random);
        PerfAnalyzerSerialize::FrameDataSerialize(s);
    }
    raw = PerfAnalyzerSerialize::CopyFrameBytes().size();
    std::size_t packed = 0;
    for (auto _ : state) {
        const auto body = PerfAnalyzerSerialize::GetReportSerialize();
        packed = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(raw);
    state.counters["gzip_bytes"] = static_cast<double>(packed);
}
BENCHMARK(BM_ReportBody10Minutes)->Unit(benchmark::kMillisecond);

}  // namespace
