// The analyzer's per-frame cost: the update registry's tick reaching the
// core's tick (0.5 s samples, Update and LateUpdate on the features) at
// 60 fps on the manual clock, with no-op stand-ins in every row but the
// key events, the self-overhead monitor off; heap allocations counted after
// a warm-up. Beside it the same run's baseline: the registry's tick with
// the analyzer off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bench_alloc/AllocationCount.h"
#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "platform/engine/Player.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Perf;

class NoOpFeature final : public AbsPerfAnalyzerFeature {};

constexpr std::int64_t kFrameNs[] = {16666667, 16666667, 16666666};  // 60 fps

struct AnalyzerRun {
    testsupport::TempDir data;
    testsupport::TempDir assets;
    std::unique_ptr<platform::Player> player;
    testsupport::LoopbackServer server;

    AnalyzerRun() {
        platform::PlayerOptions options;
        options.dataFolder = data.Path();
        options.assetsFolder = assets.Path();
        options.manualClock = true;
        options.facts.platform = platform::RuntimePlatform::LinuxPlayer;
        player = std::make_unique<platform::Player>(options);
        player->Log().SetSink([](platform::LogLevel, const std::string&) {});
        testsupport::ScriptedResponse reply;
        reply.body = R"({"feature":"","device_level":2,"time":1767225600})";
        server.Route("GET", "/1.0/report/get_config", reply);
        PerfAnalyzerURI::SetReportBaseUrl(server.BaseUrl() + "/");
        PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
        for (const auto& name : PerfAnalyzer::FeatureOrder()) {
            if (name == "PerfAnalyzerKeyEventMessage")
                RegisterKeyEventMessageFeature();
            else
                PerfAnalyzer::RegisterFeature(name, [] { return std::make_shared<NoOpFeature>(); });
        }
        PerfAnalyzerAgent::Init("bench-token", 1, "Main", false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!PerfAnalyzer::IsInit() && PerfAnalyzerAgent::IsInit() &&
               std::chrono::steady_clock::now() < end) {
            player->RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~AnalyzerRun() {
        PerfAnalyzerAgent::Dispose();
        player.reset();
    }
};

// Ticks `registry` once a 60 fps frame; allocations per frame after 600
// warm-up frames as a counter.
void TickAt60(benchmark::State& state, platform::ManualClock& clock, UpdateRegister& registry) {
    int frame = 0;
    const auto tick = [&] {
        const auto ns = kFrameNs[frame++ % 3];
        clock.AdvanceRealtimeNs(ns);
        registry.OnUpdate(static_cast<float>(ns) / 1e9f);
    };
    for (int i = 0; i < 600; ++i) tick();
    const std::uint64_t before = benchalloc::AllocationCount();
    for (auto _ : state) tick();
    const auto allocations = benchalloc::AllocationCount() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_PerfTick(benchmark::State& state) {
    AnalyzerRun run;
    auto registry = UpdateRegister::Instance();
    if (!PerfAnalyzer::IsInit() || !registry) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    state.counters["features"] = static_cast<double>(PerfAnalyzer::Running()->Features().size());
    TickAt60(state, *run.player->Manual(), *registry);
}
BENCHMARK(BM_PerfTick);

void BM_PerfTickBaselineAnalyzerOff(benchmark::State& state) {
    testsupport::TempDir data;
    platform::PlayerOptions options;
    options.dataFolder = data.Path();
    options.manualClock = true;
    platform::Player player(options);
    auto registry = std::make_shared<UpdateRegister>();
    TickAt60(state, *player.Manual(), *registry);
}
BENCHMARK(BM_PerfTickBaselineAnalyzerOff);

}  // namespace
