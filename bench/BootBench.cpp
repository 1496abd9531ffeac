// The boot's own CPU cost on a warm cache: from AppEntry's start to the
// hand-over to the sample game, against the development backend on
// 127.0.0.1. Counted is the main thread's CPU time spent in frames; the waits
// for sockets and worker threads between frames are left out.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "devserver/DevServer.h"
#include "launcher/AppConfig.h"
#include "launcher/AppEntry.h"
#include "launcher/LaunchTraceStorage.h"
#include "platform/engine/Player.h"

namespace {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::AppEntry;

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The bench folder with the sample's metadata files in its assets folder.
class BootBenchFolder : public BenchFolder {
public:
    BootBenchFolder() {
        std::filesystem::copy(std::filesystem::path(QUORVEL_SAMPLE_ASSETS_DIR) / "AOTDlls",
                              Path() / "assets" / "AOTDlls");
    }
};

struct BootCost {
    double cpuMs = 0;
    int frames = 0;
    bool handedOver = false;
};

// One launch on its own scene object; the next launch starts from a clean
// trace so that it reports nothing.
BootCost BootOnce(platform::Player& player) {
    BootCost cost;
    auto object = player.CreateObject("AppEntry");
    const AppEntry& entry = object->AddComponent<AppEntry>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const double start = ThreadCpuMs();
        player.RunFrame(0);
        cost.cpuMs += ThreadCpuMs() - start;
        ++cost.frames;
        if (entry.State() != AppEntry::BootState::Running &&
            entry.State() != AppEntry::BootState::NotStarted) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    cost.handedOver = entry.State() == AppEntry::BootState::HandedOver;
    player.Destroy(*object);
    player.RunFrame(0);
    Quorvel::Launcher::LaunchTraceStorage::ClearTrace();
    return cost;
}

void BM_BootWarmCache(benchmark::State& state) {
    BootBenchFolder folder;
    devserver::DevServerOptions serverOptions;
    serverOptions.contentFolder = QUORVEL_SAMPLE_CONTENT_DIR;
    serverOptions.out = [](const std::string&) {};
    devserver::DevServer server(serverOptions);
    server.Start();

    platform::PlayerOptions options;
    options.dataFolder = folder.Path() / "data";
    options.assetsFolder = folder.Path() / "assets";
    options.manualClock = true;
    platform::Player player(std::move(options));
    player.Log().SetSink([](platform::LogLevel, const std::string&) {});
    AppConfig::SetContentServerBaseUrl(server.BaseUrl());
    AppConfig::SetLaunchTraceReportBaseUrl(server.BaseUrl());
    AppConfig::SetHotUpdateDllName(QUORVEL_SAMPLE_DLL_NAME);

    if (!BootOnce(player).handedOver) {  // fills the cache
        state.SkipWithError("the first boot did not hand over");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        const BootCost cost = BootOnce(player);
        if (!cost.handedOver) {
            state.SkipWithError("a boot did not hand over");
            break;
        }
        frames += cost.frames;
        state.SetIterationTime(cost.cpuMs / 1e3);
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["bundle_downloads"] = server.RequestCount(devserver::RequestKind::Bundle);
}

// Every iteration loads one more copy of the module: keep the count small.
BENCHMARK(BM_BootWarmCache)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
