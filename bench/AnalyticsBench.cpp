// ZDBEvent::ReportEvent with ten properties into the real Linux analytics
// library: the facade, the agent, the bridge and the SQLite insert that
// happens before the call returns (WAL, synchronous NORMAL). Send type
// Delay and no initialize: the worker uploads nothing meanwhile. Every
// 900 events the store is emptied so it never reaches its bound. Goal:
// under 100 µs per event.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBSDK.h"
#include "host/android/CoreClasses.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "platform/engine/Player.h"

namespace {

namespace A = Quorvel::Analytics;

void BM_AnalyticsReportEvent(benchmark::State& state) {
    BenchFolder folder;
    platform::Player player(folder.ManualPlayerOptions());
    host::android::RegisterCoreClasses();
    host::android::event_analyzer::RegisterEventAnalyzer();
    auto& library = host::android::event_analyzer::EventAnalyzer::Instance();
    A::ZDBDictionary properties;
    for (int i = 0; i < 10; ++i) {
        properties["property_" + std::to_string(i)] =
            i % 2 ? platform::OrderedJson(i) : platform::OrderedJson("value " + std::to_string(i));
    }
    A::ZeltoDBSDK::Reset();
    int sinceEmpty = 0;
    for (auto _ : state) {
        A::ZDBEvent::ReportEvent("bench_event", properties);
        if (++sinceEmpty == 900) {
            state.PauseTiming();
            std::vector<std::int64_t> ids;
            for (const auto& r : library.Store().Claim(1000)) ids.push_back(r.id);
            library.Store().Delete(ids);
            sinceEmpty = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    library.Shutdown();
}
BENCHMARK(BM_AnalyticsReportEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
