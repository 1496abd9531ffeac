#pragma once
// The garbage-collection collector: counts the managed runtime's gen-0
// collections per sample, takes the sample's longest frame as their cost
// when one happened, and measures the managed heap's growth per sample.
// The runtime's figures come from the engine's profiler (set by the game's
// script VM or a test). Main thread.
#include <atomic>
#include <cstdint>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerGCFrame : public AbsPerfAnalyzerFeature {
public:
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // Report-period figures.
    static std::uint16_t OnCountGC();        // per 10 minutes; 0 while off
    static float OnCountHeapAlloc();         // KB per second; 0 while off
    static std::uint16_t TimeGcCount();      // per 10 minutes
    static float AvgGCTime();                // seconds
    static std::int32_t FrameHeapAlloc();    // KB per engine frame

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

    // The runtime's gen-0 collections since the previous call.
    virtual std::uint8_t GetGenCollections();
    // Real time since the previous call (the frame time), seconds.
    virtual float GetGenCollectionsTime();
    // Managed heap growth in bytes since the previous call, 0 when not positive.
    virtual float GetHeapAllocMemory();

private:
    std::int64_t prevGen0Collections = 0;
    double prevGCTime = 0;
    double prevTotalMemory = 0;
    float gcTime = 0;
    std::uint8_t gcCount = 0;
    std::uint16_t gcHeapAlloc = 0;

    static std::atomic<bool> isInit;  // set and cleared on the main thread
};

void RegisterGCFrameFeature();

}  // namespace Quorvel::Perf
