// A whole save of a 10-minute report period: 1200 samples of a 60 fps game
// (timed sections, recorders, a walking player, a label) on the analyzer
// with every real feature, then the facade's SaveReport: the last sample,
// the report body and its gzip, the meta header, the durable write of the
// report file and the queue file, and the upload's tick (its request is a
// no-op here). Goal: at most 60 ms. Each iteration builds a fresh period
// outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/ReportUpload.h"
#include "platform/engine/Player.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace Quorvel::Perf;

constexpr int kSamples = 1200;

void BM_SaveTenMinutePeriod(benchmark::State& state) {
    BenchFolder folder;
    auto options = folder.ManualPlayerOptions();
    options.systemRoot = folder.Path() / "assets";
    options.facts.platform = platform::RuntimePlatform::LinuxPlayer;
    auto player = std::make_unique<platform::Player>(options);
    player->Log().SetSink([](platform::LogLevel, const std::string&) {});
    testsupport::LoopbackServer server;
    testsupport::ScriptedResponse reply;
    reply.body = R"({"feature":"4","device_level":2,"time":1767225600})";  // drain on the main thread
    server.Route("GET", "/1.0/report/get_config", reply);
    PerfAnalyzerURI::SetReportBaseUrl(server.BaseUrl() + "/");
    PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
    ReportUploader::SetTransportForTest([](UploadJob) {});
    RegisterPerfAnalyzerFeatures();
    PerfAnalyzerAgent::Init("bench-token", 1, "Main", false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!PerfAnalyzer::IsInit() && std::chrono::steady_clock::now() < end) {
        player->RunFrame(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!PerfAnalyzer::IsInit()) {
        state.SkipWithError("the analyzer did not start");
        return;
    }
    std::vector<std::string> sections;
    for (int i = 0; i < 8; ++i) sections.push_back("Game.Section." + std::to_string(i));
    std::vector<std::int32_t> recorders;
    for (int i = 0; i < 4; ++i) recorders.push_back(PerfAnalyzerKey::StringToHash("Game.Recorder." + std::to_string(i)));
    PerfAnalyzerAgent::SetCustomLabel("map", "forest");
    int frame = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (PerfAnalyzer::FrameIndex() < kSamples) {
            for (const auto& key : sections) {
                PerfAnalyzerAgent::BeginSample(key);
                PerfAnalyzerAgent::EndSample(key);
            }
            for (std::size_t i = 0; i < recorders.size(); ++i)
                PerfAnalyzerAgent::SetCustomRecorder(recorders[i], static_cast<float>((frame + i) % 90));
            const float a = static_cast<float>(frame % 2000) * 0.003f;
            PerfAnalyzerAgent::SetPointAndRota(300 * std::cos(a), 0, 300 * std::sin(a), 0, a, 0);
            player->RunFrame(frame % 3 == 0 ? 16 : 17);
            ++frame;
        }
        state.ResumeTiming();
        PerfAnalyzerAgent::SaveReport();
        state.PauseTiming();
        const auto* feature = PerfAnalyzerSaveReport::Running();
        if (!feature || feature->Queue().Entries().empty()) {
            state.SkipWithError("nothing was saved");
            break;
        }
        bytes = std::filesystem::file_size(feature->Queue().Entries().back());
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    PerfAnalyzerAgent::Dispose();
    ReportUploader::SetTransportForTest({});
    player.reset();
}

BENCHMARK(BM_SaveTenMinutePeriod)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
