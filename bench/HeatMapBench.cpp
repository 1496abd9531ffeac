// The click heat map's collector. BM_HeatMapFrameNoClick: its per-frame
// callback while collecting and no click starts (an orientation read and a
// few flag tests; goal under 1 µs). BM_HeatMapAcceptedClick: the work of one
// accepted click on a canvas of 300 widgets (the UI raycast of every
// target, the path walk, the rich-label look-up and the event into the real
// Linux analytics library, whose SQLite insert happens before the call
// returns); goal under 300 µs. Every 900 clicks the store is emptied so it
// never reaches its bound.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analytics/ZeltoDBSDK.h"
#include "analytics/heatmap/HeatMapService.h"
#include "host/android/CoreClasses.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "platform/engine/Player.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TypeRegistry.h"

namespace {

namespace A = Quorvel::Analytics;
namespace ui = platform::ui;

platform::PlayerOptions Options(const BenchFolder& folder) {
    auto options = folder.ManualPlayerOptions();
    options.facts.screenWidth = 1920;
    options.facts.screenHeight = 1080;
    return options;
}

void BM_HeatMapFrameNoClick(benchmark::State& state) {
    BenchFolder folder;
    platform::Player player(Options(folder));
    host::android::RegisterCoreClasses();
    host::android::event_analyzer::RegisterEventAnalyzer();
    ui::RegisterUiTypes();
    A::ZeltoDBSDK::StartHeatMapAnalysis(0);
    player.RunFrame(16);
    auto& collector = A::HeatMapService::Instance().screenInputAnalysis();
    for (auto _ : state) {
        collector.Update();
        benchmark::DoNotOptimize(collector.isProcessing);
    }
    host::android::event_analyzer::EventAnalyzer::Instance().Shutdown();
}
BENCHMARK(BM_HeatMapFrameNoClick)->Unit(benchmark::kNanosecond);

// 30 rows of 10 widgets (an image with a label each: 300 raycast targets
// under the canvas and its panel); the click lands on the last row's
// middle label.
void BM_HeatMapAcceptedClick(benchmark::State& state) {
    BenchFolder folder;
    platform::Player player(Options(folder));
    host::android::RegisterCoreClasses();
    host::android::event_analyzer::RegisterEventAnalyzer();
    ui::RegisterUiTypes();
    auto& library = host::android::event_analyzer::EventAnalyzer::Instance();

    auto canvas = player.CreateObject("Canvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    auto panel = player.CreateObject("Panel", canvas.get());
    panel->AddComponent<ui::RectTransform>().sizeDelta = {1900, 1060};
    int widgets = 0;
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 5; ++column) {
            auto cell = player.CreateObject("Cell" + std::to_string(row) + "_" + std::to_string(column), panel.get());
            auto& rt = cell->AddComponent<ui::RectTransform>();
            rt.sizeDelta = {300, 30};
            rt.anchoredPosition = {-800.0f + column * 360, -500.0f + row * 34};
            cell->AddComponent<ui::Image>();
            auto label = player.CreateObject("Label", cell.get());
            label->AddComponent<ui::RectTransform>().sizeDelta = {300, 30};
            label->AddComponent<ui::Text>().text = "Item " + std::to_string(row * 5 + column);
            widgets += 2;
        }
    }
    A::ZeltoDBSDK::SetSDKStatus(A::ZeltoDBReportStatus::OnlyCollect);  // stores, sends nothing
    A::ZeltoDBSDK::StartHeatMapAnalysis(0);
    player.RunFrame(16);
    auto& collector = A::HeatMapService::Instance().screenInputAnalysis();
    // The top row's middle label: every graphic is tested.
    const float x = 960 - 800 + 2 * 360, y = 540 - 500 + 29 * 34;
    if (!collector.HandleClick(x, y)) {
        state.SkipWithError("the click hit nothing");
        return;
    }
    int sinceEmpty = 0;
    for (auto _ : state) {
        auto point = collector.HandleClick(x, y);
        benchmark::DoNotOptimize(point);
        if (++sinceEmpty == 900) {
            state.PauseTiming();
            std::vector<std::int64_t> ids;
            for (const auto& r : library.Store().Claim(1000)) ids.push_back(r.id);
            library.Store().Delete(ids);
            sinceEmpty = 0;
            state.ResumeTiming();
        }
    }
    state.counters["widgets"] = widgets;
    state.SetItemsProcessed(state.iterations());
    library.Shutdown();
}
BENCHMARK(BM_HeatMapAcceptedClick)->Unit(benchmark::kMicrosecond);

}  // namespace
