/*
 * Turns the profiler's running totals into per-sample garbage-collection figures and sums them for
 * the report period. The three getters each remember their last reading and return the difference,
 * so every call moves a baseline. OnUpdate gathers collections and the longest frame on each
 * engine frame, then on the closing frame writes one record through
 * PerfAnalyzerFrame::SetGCFrameData and resets the sample fields. The static report functions read
 * only gPeriod, which OnReStart clears.
 */
#include "perf/capture/PerfAnalyzerGCFrame.h"

#include <algorithm>
#include <cmath>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

// Report period; main thread.
struct Period {
    // Seconds: the longest frame of each sample that had a collection, added once per sample.
    float allGcTime = 0;
    std::int32_t allHeapAlloc = 0;  // KB
    std::int32_t allGcCount = 0;
};
Period gPeriod;

}  // namespace

std::atomic<bool> PerfAnalyzerGCFrame::isInit{false};

void PerfAnalyzerGCFrame::OnInit() {
    isInit.store(true, std::memory_order_release);
    OnReStart();
    // The results are discarded; these calls only set the baselines, without which the first
    // sample would count everything since the runtime started.
    GetGenCollections();
    GetGenCollectionsTime();
    GetHeapAllocMemory();
}

void PerfAnalyzerGCFrame::OnReStart() {
    gPeriod = {};
}

void PerfAnalyzerGCFrame::OnClear() {
    OnReStart();
    isInit.store(false, std::memory_order_release);
}

std::uint8_t PerfAnalyzerGCFrame::GetGenCollections() {
    const auto now = platform::Player::Current().Profiler().CollectionCount();
    const auto n = now - prevGen0Collections;
    prevGen0Collections = now;
    return static_cast<std::uint8_t>(n);
}

float PerfAnalyzerGCFrame::GetGenCollectionsTime() {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    const double d = now - prevGCTime;
    prevGCTime = now;
    return static_cast<float>(d);
}

// The baseline also follows the heap down, so later growth counts from the smaller size: readings
// of 1000000, 1500000, 800000 and 900000 bytes give 500000, 0 and 100000.
float PerfAnalyzerGCFrame::GetHeapAllocMemory() {
    const auto size =
        static_cast<double>(platform::Player::Current().Profiler().ManagedHeapSizeLong());
    const double grown = size - prevTotalMemory;
    prevTotalMemory = size;
    return grown > 0 ? static_cast<float>(grown) : 0.0f;
}

void PerfAnalyzerGCFrame::OnUpdate(bool isChangeFrame) {
    const auto n = GetGenCollections();
    const float d = GetGenCollectionsTime();
    // The longest frame is tracked even without a collection, since one may still come later in
    // the sample; it is used below only if gcCount is positive.
    gcTime = std::max(gcTime, d);
    gcCount = static_cast<std::uint8_t>(gcCount + n);
    if (!isChangeFrame)
        return;
    // The heap is read only on closing frames, so this is the net growth of the whole sample. 5000
    // bytes become 4 KB, and the remainder is not carried over.
    const auto kb = Low16(FloorToInt32(static_cast<double>(GetHeapAllocMemory()) / 1024.0));
    gPeriod.allHeapAlloc += kb;
    gPeriod.allGcCount += gcCount;
    gcHeapAlloc = kb;
    if (PerfAnalyzerHost::IsOpenUI) {
        Message_DebugConsole::HeapAllocData::Send(static_cast<float>(kb));
        // The console gets the period's running count, while the record carries only this
        // sample's.
        Message_DebugConsole::GCData::Send(gPeriod.allGcCount);
    }
    PerfAnalyzerProtoData::GCFrameData record;
    if (gcCount > 0) {
        gPeriod.allGcTime += gcTime;
        record.gcCount = gcCount;
        // Seconds to whole milliseconds, rounded down: 0.0625 s is stored as 62.
        record.gcTime = Low16(FloorToInt32(static_cast<double>(gcTime) * 1000.0));
    }
    record.gcHeapAlloc = gcHeapAlloc;
    PerfAnalyzerFrame::SetGCFrameData(record);
    gcCount = 0;
    gcTime = 0;
    gcHeapAlloc = 0;
}

std::uint16_t PerfAnalyzerGCFrame::OnCountGC() {
    if (!IsInit())
        return 0;
    // Scaled to 600 seconds: 4 collections in 64 s give 37.5, reported as 37.
    const double rate = gPeriod.allGcCount / static_cast<double>(PerfAnalyzer::GetReportUseTime()) * 600.0;
    // A report time of zero makes the quotient infinite or NaN, which must not reach the integer
    // conversion.
    if (!std::isfinite(rate))
        return 0;
    return Low16(FloorToInt32(rate));
}

float PerfAnalyzerGCFrame::OnCountHeapAlloc() {
    if (!IsInit())
        return 0;
    return static_cast<float>(gPeriod.allHeapAlloc) / PerfAnalyzer::GetReportUseTime();
}

// Avoids a zero divisor by counting at least one second, so early in a period the rate is held
// down: 1 collection after 0.5 s gives 600, not 1200.
std::uint16_t PerfAnalyzerGCFrame::TimeGcCount() {
    return Low16(FloorToInt32(gPeriod.allGcCount /
                              std::max(static_cast<double>(PerfAnalyzer::GetReportUseTime()), 1.0) *
                              600.0));
}

float PerfAnalyzerGCFrame::AvgGCTime() {
    // Divides by collections, not samples: two in a sample whose longest frame took 0.0625 s
    // average 0.03125 s.
    if (!(gPeriod.allGcTime > 0) || gPeriod.allGcCount <= 0)
        return 0;
    return gPeriod.allGcTime / static_cast<float>(gPeriod.allGcCount);
}

std::int32_t PerfAnalyzerGCFrame::FrameHeapAlloc() {
    const auto frames = PerfAnalyzerFrame::UpdateCount();
    if (gPeriod.allHeapAlloc <= 0 || frames <= 0)
        return 0;
    // Integer division: 500 KB over 200 frames gives 2, and less than 1 KB per frame gives 0.
    return gPeriod.allHeapAlloc / frames;
}

void RegisterGCFrameFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerGCFrame",
                                  [] { return std::make_shared<PerfAnalyzerGCFrame>(); });
}

}  // namespace Quorvel::Perf
