#pragma once
// The analyzer on a Player of the calling thread for the counting
// benchmarks: manual clock, a loopback switch server, no-op stand-ins in
// every row but the key events and the rows the caller registers; the
// drain on the main-thread pass (switch 4 closed); no battery (the
// setting). Beside it the 60 fps frame of a game (sections, recorders, a
// walking player) and the split of its ticks into plain, closing and
// period-restart frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_alloc/AllocationCount.h"

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/UpdateRegister.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "platform/engine/Player.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PlayerFixture.h"

namespace benchperf {

class NoOpFeature final : public Quorvel::Perf::AbsPerfAnalyzerFeature {};

struct Run {
    testsupport::TempDir data;
    testsupport::TempDir assets;
    std::unique_ptr<platform::Player> player;
    testsupport::LoopbackServer server;

    explicit Run(std::initializer_list<void (*)()> registrations) {
        using namespace Quorvel::Perf;
        platform::PlayerOptions options;
        options.dataFolder = data.Path();
        options.assetsFolder = assets.Path();
        options.systemRoot = assets.Path();  // no battery: the setting
        options.manualClock = true;
        options.facts.platform = platform::RuntimePlatform::LinuxPlayer;
        player = std::make_unique<platform::Player>(options);
        player->Log().SetSink([](platform::LogLevel, const std::string&) {});
        testsupport::ScriptedResponse reply;
        reply.body = R"({"feature":"4","device_level":2,"time":1767225600})";
        server.Route("GET", "/1.0/report/get_config", reply);
        PerfAnalyzerURI::SetReportBaseUrl(server.BaseUrl() + "/");
        PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
        for (const auto& name : PerfAnalyzer::FeatureOrder())
            PerfAnalyzer::RegisterFeature(name, [] { return std::make_shared<NoOpFeature>(); });
        RegisterKeyEventMessageFeature();
        for (auto registration : registrations) registration();
        PerfAnalyzerAgent::Init("bench-token", 1, "Main", false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!PerfAnalyzer::IsInit() && PerfAnalyzerAgent::IsInit() &&
               std::chrono::steady_clock::now() < end) {
            player->RunFrame(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Run() {
        Quorvel::Perf::PerfAnalyzerAgent::Dispose();
        player.reset();
    }
    template <class T>
    T* Feature() const {
        for (const auto& f : Quorvel::Perf::PerfAnalyzer::Running()->Features())
            if (auto* t = dynamic_cast<T*>(f.get()))
                return t;
        return nullptr;
    }
};

inline constexpr std::int64_t kFrameNs[] = {16666667, 16666667, 16666666};  // 60 fps

// What the game does in each frame before the analyzer's tick.
struct GameLoad {
    int sections = 0;    // BeginSample/EndSample pairs of 40 us each
    int recorders = 0;   // custom recorders set
    bool walking = false;  // a position on a circle of radius 300 (several cells)
};

// One 60 fps frame: the clock, the game's load, the registry's tick, and
// every 7th frame the host's drain pass (outside the timing).
class Ticker {
public:
    Ticker(platform::ManualClock& clock, Quorvel::Perf::UpdateRegister& registry, GameLoad load)
        : clock_(clock), registry_(registry), load_(load) {
        using Quorvel::Perf::PerfAnalyzerKey;
        for (int i = 0; i < load.sections; ++i) sections_.push_back("Game.Section." + std::to_string(i));
        for (int i = 0; i < load.recorders; ++i)
            recorders_.push_back(PerfAnalyzerKey::StringToHash("Game.Recorder." + std::to_string(i)));
    }
    // The tick's own time, ns.
    std::int64_t Tick() {
        using Quorvel::Perf::PerfAnalyzerAgent;
        const auto ns = kFrameNs[frame_ % 3];
        clock_.AdvanceRealtimeNs(ns - static_cast<std::int64_t>(sections_.size()) * 40000);
        for (const auto& key : sections_) {
            PerfAnalyzerAgent::BeginSample(key);
            clock_.AdvanceRealtimeNs(40000);
            PerfAnalyzerAgent::EndSample(key);
        }
        for (std::size_t i = 0; i < recorders_.size(); ++i)
            PerfAnalyzerAgent::SetCustomRecorder(recorders_[i], static_cast<float>((frame_ + i) % 90));
        if (load_.walking) {
            const float a = static_cast<float>(frame_ % 2000) * 0.003f;
            PerfAnalyzerAgent::SetPointAndRota(300 * std::cos(a), 0, 300 * std::sin(a), 0, a, 0);
        }
        const auto t0 = std::chrono::steady_clock::now();
        registry_.OnUpdate(static_cast<float>(ns) / 1e9f);
        const auto t1 = std::chrono::steady_clock::now();
        if (++frame_ % 7 == 0)
            Quorvel::Perf::PerfAnalyzerHost::OnUpdateLogic().Invoke();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
    }
    // Frames until `samples` samples closed.
    void WarmUp(int samples = 16) {
        while (Quorvel::Perf::PerfAnalyzer::FrameIndex() < samples) Tick();
    }

private:
    platform::ManualClock& clock_;
    Quorvel::Perf::UpdateRegister& registry_;
    GameLoad load_;
    std::vector<std::string> sections_;
    std::vector<std::int32_t> recorders_;
    int frame_ = 0;
};

inline double Percentile(std::vector<std::int64_t>& v, double p) {
    if (v.empty())
        return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return static_cast<double>(v[at]);
}

// The benchmark's frames: plain and closing frames apart (times and
// allocations), the period's restart frame (every 8000 samples) apart.
inline void MeasureFrames(benchmark::State& state, Ticker& ticker) {
    using Quorvel::Perf::PerfAnalyzer;
    std::vector<std::int64_t> plain, closing;
    plain.reserve(1 << 20);
    closing.reserve(1 << 16);
    std::uint64_t plainAllocs = 0, closingAllocs = 0, restartAllocs = 0, restarts = 0;
    for (auto _ : state) {
        const auto index = PerfAnalyzer::FrameIndex();
        const auto before = benchalloc::AllocationCount();
        const auto ns = ticker.Tick();
        const auto allocs = benchalloc::AllocationCount() - before;
        const auto after = PerfAnalyzer::FrameIndex();
        if (after == index) {
            plain.push_back(ns);
            plainAllocs += allocs;
        } else if (after < index) {
            ++restarts;
            restartAllocs += allocs;
        } else {
            closing.push_back(ns);
            closingAllocs += allocs;
        }
    }
    const auto mean = [](const std::vector<std::int64_t>& v) {
        double sum = 0;
        for (auto x : v) sum += static_cast<double>(x);
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size()) / 1000.0;
    };
    state.counters["features"] = static_cast<double>(PerfAnalyzer::Running()->Features().size());
    state.counters["frame_mean_us"] = mean(plain);
    state.counters["frame_p99_us"] = Percentile(plain, 0.99) / 1000.0;
    state.counters["frame_allocs"] = static_cast<double>(plainAllocs);
    state.counters["close_mean_us"] = mean(closing);
    state.counters["close_max_us"] = Percentile(closing, 1.0) / 1000.0;
    state.counters["close_allocs"] = static_cast<double>(closingAllocs);
    state.counters["closes"] = static_cast<double>(closing.size());
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["restart_allocs"] = static_cast<double>(restartAllocs);
}

}  // namespace benchperf
