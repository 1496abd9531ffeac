// The boot's own CPU cost on a warm cache, one boot per fresh process (as a
// player starts): from AppEntry's start to the hand-over to the sample game,
// against the development backend on 127.0.0.1, after the player's own
// start-up registration (player::RegisterStartUp: the same libraries loaded
// and the same modules registered before the boot). Counted is
// the main thread's CPU time spent in frames; the waits between frames (for
// sockets and worker threads) are left out. The argument is the spacing of
// the frames in microseconds: 50 (a tight loop) and 16667 (60 fps, where
// the workers' answers wait for the next frame).
//
// The process's own start (loading libraries, the Player, registration) is
// not counted, nor are the frames after the hand-over (the game completes
// the launch and quits, as the player's run does, so no boot has a previous
// unfinished launch to report); the first boot of a run fills the cache and
// is not counted either.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/player/StartUpRegistration.h"
#include "devserver/DevServer.h"
#include "launcher/AppConfig.h"
#include "launcher/AppEntry.h"
#include "platform/engine/Player.h"
#include "platform/net/InFlightRequests.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/ZeltoInitializer.h"

extern char** environ;

namespace {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::AppEntry;

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct BootCost {
    double cpuMs = 0;
    double wallMs = 0;
    int frames = 0;
    bool handedOver = false;
};

// The player's start-up and one boot, in this process.
BootCost BootInThisProcess(const std::filesystem::path& data, const std::filesystem::path& assets,
                           const std::string& baseUrl, int spacingUs) {
    AppConfig::SetContentServerBaseUrl(baseUrl);
    AppConfig::SetLaunchTraceReportBaseUrl(baseUrl);
    AppConfig::SetHotUpdateDllName(QUORVEL_SAMPLE_DLL_NAME);
    Quorvel::Sdk::Core::ServiceApiSettings::SetDevelopLocal(baseUrl, baseUrl);

    platform::PlayerOptions options;
    options.dataFolder = data;
    options.assetsFolder = assets;
    platform::Player player(std::move(options));
    player.Log().SetSink([](platform::LogLevel, const std::string&) {});
    player::RegisterStartUp();

    BootCost cost;
    auto object = player.CreateObject("AppEntry");
    const AppEntry& entry = object->AddComponent<AppEntry>();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    auto next = start;
    while (std::chrono::steady_clock::now() < deadline) {
        const double before = ThreadCpuMs();
        player.RunFrame(0);
        cost.cpuMs += ThreadCpuMs() - before;
        ++cost.frames;
        if (entry.State() != AppEntry::BootState::Running &&
            entry.State() != AppEntry::BootState::NotStarted) {
            break;
        }
        next += std::chrono::microseconds(spacingUs);
        std::this_thread::sleep_until(next);
    }
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count();
    cost.handedOver = entry.State() == AppEntry::BootState::HandedOver;
    // Not counted: the game's own loading completes the launch and asks to
    // quit, so the next boot finds a completed trace and reports nothing.
    player.RunUntil([&] { return player.QuitRequested(); }, 5000, 1);
    // The player's way out: the SDK's start-up fetch ends, then quit.
    player.BeginShutdown();
    player.FinishRequestsInFlight(2000, 1);
    player.SendQuit();
    return cost;
}

// Runs this program with "--boot-child" and reads its one result line.
BootCost BootInChild(const std::filesystem::path& data, const std::filesystem::path& assets,
                     const std::string& baseUrl, int spacingUs) {
    std::vector<std::string> args{"/proc/self/exe", "--boot-child", data.string(), assets.string(),
                                  baseUrl, std::to_string(spacingUs)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out[0]);
    BootCost cost;
    if (spawned != 0) {
        return cost;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream in(text);
    int handedOver = 0;
    if (in >> cost.cpuMs >> cost.wallMs >> cost.frames >> handedOver) {
        cost.handedOver = handedOver == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return cost;
}

void BM_BootWarmCacheFreshProcess(benchmark::State& state) {
    const int spacingUs = static_cast<int>(state.range(0));
    BenchFolder folder;
    devserver::DevServerOptions serverOptions;
    serverOptions.contentFolder = QUORVEL_SAMPLE_CONTENT_DIR;
    serverOptions.out = [](const std::string&) {};
    devserver::DevServer server(serverOptions);
    server.Start();
    const auto data = folder.Path() / "data";
    const std::filesystem::path assets = QUORVEL_SAMPLE_ASSETS_DIR;  // read-only, as the player's

    if (!BootInChild(data, assets, server.BaseUrl(), 50).handedOver) {  // fills the cache
        state.SkipWithError("the first boot did not hand over");
        return;
    }
    const int downloads = server.RequestCount(devserver::RequestKind::Bundle);
    double frames = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const BootCost cost = BootInChild(data, assets, server.BaseUrl(), spacingUs);
        if (!cost.handedOver) {
            state.SkipWithError("a boot did not hand over");
            break;
        }
        frames += cost.frames;
        wallMs += cost.wallMs;
        state.SetIterationTime(cost.cpuMs / 1e3);
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    // 0 on a warm cache: no boot after the first downloaded the module.
    state.counters["bundle_downloads"] = server.RequestCount(devserver::RequestKind::Bundle) - downloads;
}
BENCHMARK(BM_BootWarmCacheFreshProcess)
    ->ArgName("frame_spacing_us")
    ->Arg(50)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BootWarmCacheFreshProcess)
    ->ArgName("frame_spacing_us")
    ->Arg(16667)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// "--boot-child DATA ASSETS BASE_URL SPACING_US": one boot, then the line
// "<cpu ms> <wall ms> <frames> <1 when handed over>".
int RunBootChild(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "--boot-child DATA ASSETS BASE_URL SPACING_US\n");
        return 2;
    }
    const BootCost cost = BootInThisProcess(argv[0], argv[1], argv[2], std::stoi(argv[3]));
    std::printf("%.4f %.3f %d %d\n", cost.cpuMs, cost.wallMs, cost.frames, cost.handedOver ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
