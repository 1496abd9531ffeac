#pragma once
// The render counters: the engine's five render counters (set-pass calls,
// draw calls, batches, vertices, triangles) of the last completed frame,
// read once per sample into the record, with the report period's maxima
// and sums, the last sample's values and the screen size. Main thread.
#include <atomic>
#include <cstdint>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerGFX : public AbsPerfAnalyzerFeature {
public:
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    static std::uint16_t MaxSetPassCall();
    static std::uint16_t MaxDrawCall();
    static std::uint16_t MaxBatches();
    static std::int32_t MaxVertices();
    static std::int32_t MaxTriangles();
    static std::uint16_t AvgSetPassCall();
    static std::uint16_t AvgDrawCall();
    static std::uint16_t AvgBatches();
    static std::int32_t AvgVertices();
    static std::int32_t AvgTriangles();
    // The last closed sample's values.
    static std::uint16_t frameSetPassCall();
    static std::uint16_t frameDrawCall();
    static std::uint16_t frameBatches();
    static std::int32_t frameVertices();
    static std::int32_t frameTriangles();
    static std::int32_t ScreenWidth();
    static std::int32_t ScreenHeight();

    // ceil(sum / FrameIndex); 0 when the sum is not positive or no sample closed.
    static std::int32_t FrameCheck(float sum);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    double prevCheckTime = 0;
    // The counters' ids in the engine's render category (-1: none).
    int setPassCalls = -1, drawCalls = -1, batches = -1, vertices = -1, triangles = -1;

    static std::atomic<bool> isInit;  // set and cleared on the main thread
};

void RegisterGFXFeature();

}  // namespace Quorvel::Perf
