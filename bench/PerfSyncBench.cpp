// The crash-safe sync files on the machine's disk, the analyzer running as
// on Android with every real feature:
// - BM_SyncMirrorPerSample: one sample's mirroring (the report data and the
//   header rewritten durably, the record appended), timed around the sync
//   files' record consumer; the iteration time is a whole sample's frames.
//   Typical lists, and with
//   1000 key events. Goals p50 <= 5 ms, p99 <= 20 ms (counters p50_ms,
//   p99_ms).
// - BM_SyncSnapshot: the main thread's per-sample serialization of the
//   report data and the header. Goal <= 100 us typical.
// - BM_ReportBodyWhileMirroring: a main-thread GetReportSerialize while
//   the logic thread mirrors every sample (sync on) against the same with
//   the sync files' switch closed: the difference of the tails is the wait
//   for the store lock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "perf/report/ReportUpload.h"
#include "platform/engine/Player.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace Quorvel::Perf;
using Clock = std::chrono::steady_clock;

// The analyzer on an Android player in a fresh folder; `feature` is the
// switch reply's closed list ("4": drain on the main thread).
class SyncBenchRun {
public:
    explicit SyncBenchRun(const char* closed) {
        auto options = folder_.ManualPlayerOptions();
        options.systemRoot = folder_.Path() / "assets";
        options.facts.platform = platform::RuntimePlatform::Android;
        player_ = std::make_unique<platform::Player>(options);
        player_->Log().SetSink([](platform::LogLevel, const std::string&) {});
        testsupport::ScriptedResponse reply;
        reply.body =
            std::string(R"({"feature":")") + closed + R"(","device_level":2,"time":1767225600})";
        server_.Route("GET", "/1.0/report/get_config", reply);
        PerfAnalyzerURI::SetReportBaseUrl(server_.BaseUrl() + "/");
        PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
        ReportUploader::SetTransportForTest([](UploadJob) {});
        RegisterPerfAnalyzerFeatures();
        PerfAnalyzerAgent::Init("bench-token", 1, "Main", false);
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!PerfAnalyzer::IsInit() && Clock::now() < end) {
            player_->RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        player_->RunFrame(16);
        PerfAnalyzerAgent::SetCustomLabel("map", "forest");
        PerfAnalyzerAgent::SetReportSign("bench");
    }
    ~SyncBenchRun() {
        PerfAnalyzerAgent::Dispose();
        ReportUploader::SetTransportForTest({});
        player_.reset();
    }
    bool Running() const { return PerfAnalyzer::IsInit(); }
    // Frames of a 60 fps game until one more sample closed.
    void CloseSample() {
        const auto before = PerfAnalyzer::FrameIndex();
        for (int guard = 0; guard < 100 && PerfAnalyzer::FrameIndex() == before; ++guard) {
            const float a = static_cast<float>(frame_ % 2000) * 0.003f;
            PerfAnalyzerAgent::SetPointAndRota(300 * a, 0, 200 * a, 0, a, 0);
            PerfAnalyzerAgent::NetworkIn("game", 120);
            player_->RunFrame(frame_++ % 3 == 0 ? 16 : 17);
        }
    }

private:
    BenchFolder folder_;
    testsupport::LoopbackServer server_;
    std::unique_ptr<platform::Player> player_;
    int frame_ = 0;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[i];
}

// The sync files' consumer, timed (the draining thread; one drain at a time).
std::vector<double> gMirrorMs;
void TimedMirror(const ByteBuffer& record) {
    const auto start = Clock::now();
    PerfanalyzerPersistentDataSync::OnAddFrameData(record);
    gMirrorMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

void BM_SyncMirrorPerSample(benchmark::State& state) {
    SyncBenchRun run("4");  // drained on the main thread
    if (!run.Running() || !PerfanalyzerPersistentDataSync::Running()) {
        state.SkipWithError("the analyzer or its sync files did not start");
        return;
    }
    for (int i = 0; i < state.range(0); ++i)
        PerfAnalyzerAgent::SetLog("key event " + std::to_string(i));
    auto consumers = PerfAnalyzerSerialize::SetRecordConsumers({});
    const auto original = consumers;
    consumers.syncFiles = &TimedMirror;
    PerfAnalyzerSerialize::SetRecordConsumers(consumers);
    gMirrorMs.clear();
    for (auto _ : state) {
        if (PerfAnalyzer::FrameIndex() > 7000) {
            state.SkipWithError("the period would restart");
            break;
        }
        run.CloseSample();
        PerfAnalyzerFrame::SendFrameData();
    }
    PerfAnalyzerSerialize::SetRecordConsumers(original);
    state.counters["samples"] = static_cast<double>(gMirrorMs.size());
    state.counters["p50_ms"] = Percentile(gMirrorMs, 0.5);
    state.counters["p99_ms"] = Percentile(gMirrorMs, 0.99);
}

void BM_SyncSnapshot(benchmark::State& state) {
    SyncBenchRun run("4");
    if (!run.Running() || !PerfanalyzerPersistentDataSync::Running()) {
        state.SkipWithError("the analyzer or its sync files did not start");
        return;
    }
    for (int i = 0; i < 12; ++i) run.CloseSample();  // the header is written from index 10 on
    for (int i = 0; i < state.range(0); ++i)
        PerfAnalyzerAgent::SetLog("key event " + std::to_string(i));
    for (auto _ : state) PerfanalyzerPersistentDataSync::OnFrameIndexAdvanced();
}

void BM_ReportBodyWhileMirroring(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    SyncBenchRun run(sync ? "" : "23");  // the logic thread on
    if (!run.Running() || (PerfanalyzerPersistentDataSync::Running() != nullptr) != sync) {
        state.SkipWithError("the analyzer did not start as asked");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        if (PerfAnalyzer::FrameIndex() > 7000) {
            state.SkipWithError("the period would restart");
            break;
        }
        run.CloseSample();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(3));  // the drain may be mirroring now
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(PerfAnalyzerSerialize::GetReportSerialize());
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["p50_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
    state.counters["max_us"] = Percentile(us, 1.0);
}

BENCHMARK(BM_SyncMirrorPerSample)
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncSnapshot)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportBodyWhileMirroring)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
