#pragma once
// The analyzer on a Player of the calling thread for the counting
// benchmarks: manual clock, a loopback switch server, no-op stand-ins in
// every row but the key events and the rows the caller registers; the
// drain on the main-thread pass (switch 4 closed).
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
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

}  // namespace benchperf
