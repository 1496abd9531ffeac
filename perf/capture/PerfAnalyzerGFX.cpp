/*
 * Samples five render counters when a sample closes and keeps them in two static structs: gLast
 * for the newest values and gPeriod for the maxima and sums of the report period. OnInit looks up
 * the counter ids once, and OnUpdate then reads by id, limits or scales the values, updates both
 * structs and passes a record to PerfAnalyzerFrame::SetGfxFrameData. The averages are computed on
 * request by FrameCheck from the sums. OnReStart clears the period but leaves the last sample
 * readable.
 */
#include "perf/capture/PerfAnalyzerGFX.h"

#include <algorithm>
#include <cmath>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "platform/engine/Player.h"
#include "platform/ui/Screen.h"

namespace Quorvel::Perf {
namespace {

// Report period and last sample; main thread.
struct Figures {
    std::uint16_t maxSetPassCall = 0, maxDrawCall = 0, maxBatches = 0;
    std::int32_t maxVertices = 0, maxTriangles = 0;
    // Despite the prefix these are sums of the sampled values, kept as floats and divided by the
    // frame index in FrameCheck.
    float countSetPassCall = 0, countDrawCall = 0, countBatches = 0, countVertices = 0,
          countTriangles = 0;
};
Figures gPeriod;
struct LastSample {
    std::uint16_t setPassCall = 0, drawCall = 0, batches = 0;
    // In thousands, rounded up, as are the vertex and triangle figures derived from them.
    std::int32_t vertices = 0, triangles = 0;
    std::int32_t screenWidth = 0, screenHeight = 0;
};
LastSample gLast;

// Limits a counter to 60000 so that it fits 16 bits: 60000 stays, and 60001 or 70000 become 60000.
// The limit applies before the maxima and sums, so those are built from limited values too.
std::uint16_t Capped(std::int64_t v) {
    return Low16(v < 60001 ? v : 60000);
}

// Rounds up, so a small scene does not read as empty: 0 stays 0, 1 becomes 1 and 1500 becomes 2.
std::int32_t Thousands(std::int64_t v) {
    return CeilToInt32(static_cast<double>(std::ceil(static_cast<float>(v) * 0.001f)));
}

std::int64_t Read(int id) {
    return platform::Player::Current().RenderCounters().Last(id);
}

}  // namespace

std::atomic<bool> PerfAnalyzerGFX::isInit{false};

void PerfAnalyzerGFX::OnInit() {
    isInit.store(true, std::memory_order_release);
    // The ids are kept for the lifetime of the feature, which spares a lookup by name in every
    // sample.
    const auto& counters = platform::Player::Current().RenderCounters();
    setPassCalls = counters.Find(platform::kSetPassCallsCount);
    drawCalls = counters.Find(platform::kDrawCallsCount);
    batches = counters.Find(platform::kBatchesCount);
    vertices = counters.Find(platform::kVerticesCount);
    triangles = counters.Find(platform::kTrianglesCount);
}

void PerfAnalyzerGFX::OnReStart() {
    // Zero means the screen has not been measured yet, so the first sample after a restart reads
    // its size again.
    prevCheckTime = 0;
    gPeriod = {};
}

void PerfAnalyzerGFX::OnClear() {
    OnReStart();
    isInit.store(false, std::memory_order_release);
    // Back to the "none" value, so no id from this run outlives it.
    setPassCalls = drawCalls = batches = vertices = triangles = -1;
}

void PerfAnalyzerGFX::OnUpdate(bool isChangeFrame) {
    if (!isChangeFrame)
        return;
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    // The screen size is refreshed at most every 30 seconds; a resize in between shows up only at
    // the next check.
    if (prevCheckTime == 0 || now - prevCheckTime >= 30.0) {
        gLast.screenWidth = platform::ui::Screen::Width();
        gLast.screenHeight = platform::ui::Screen::Height();
        prevCheckTime = now;
    }
    // gLast is filled first, and the sums, maxima and record below all take their values from it,
    // so the figures for one sample agree.
    gLast.setPassCall = Capped(Read(setPassCalls));
    gLast.drawCall = Capped(Read(drawCalls));
    gLast.batches = Capped(Read(batches));
    gLast.vertices = Thousands(Read(vertices));
    gLast.triangles = Thousands(Read(triangles));
    // Each closing frame adds one value per counter, so the sums grow by samples and not by engine
    // frames.
    gPeriod.countSetPassCall += gLast.setPassCall;
    gPeriod.countDrawCall += gLast.drawCall;
    gPeriod.countBatches += gLast.batches;
    gPeriod.countVertices += static_cast<float>(gLast.vertices);
    gPeriod.countTriangles += static_cast<float>(gLast.triangles);
    gPeriod.maxSetPassCall = std::max(gPeriod.maxSetPassCall, gLast.setPassCall);
    gPeriod.maxDrawCall = std::max(gPeriod.maxDrawCall, gLast.drawCall);
    gPeriod.maxBatches = std::max(gPeriod.maxBatches, gLast.batches);
    gPeriod.maxVertices = std::max(gPeriod.maxVertices, gLast.vertices);
    gPeriod.maxTriangles = std::max(gPeriod.maxTriangles, gLast.triangles);
    PerfAnalyzerProtoData::GfxFrameData record;
    record.drawCall = gLast.drawCall;
    record.batches = gLast.batches;
    record.vertices = gLast.vertices;
    record.triangles = gLast.triangles;
    record.setPassCall = gLast.setPassCall;
    PerfAnalyzerFrame::SetGfxFrameData(record);
}

// Shared by all the averages. A sum of 250 at frame index 100 gives 2.5 and returns 3, so a
// positive sum never averages to 0.
std::int32_t PerfAnalyzerGFX::FrameCheck(float sum) {
    const auto index = PerfAnalyzer::FrameIndex();
    // Written as a negated comparison so that a NaN sum also returns 0; the index test prevents a
    // division by zero.
    if (!(sum > 0) || index == 0)
        return 0;
    return CeilToInt32(static_cast<double>(sum) / index);
}

std::uint16_t PerfAnalyzerGFX::MaxSetPassCall() { return gPeriod.maxSetPassCall; }
std::uint16_t PerfAnalyzerGFX::MaxDrawCall() { return gPeriod.maxDrawCall; }
std::uint16_t PerfAnalyzerGFX::MaxBatches() { return gPeriod.maxBatches; }
std::int32_t PerfAnalyzerGFX::MaxVertices() { return gPeriod.maxVertices; }
std::int32_t PerfAnalyzerGFX::MaxTriangles() { return gPeriod.maxTriangles; }
// The averages are computed on each call, so they change with the frame index as well as with the
// sums.
std::uint16_t PerfAnalyzerGFX::AvgSetPassCall() { return Low16(FrameCheck(gPeriod.countSetPassCall)); }
std::uint16_t PerfAnalyzerGFX::AvgDrawCall() { return Low16(FrameCheck(gPeriod.countDrawCall)); }
std::uint16_t PerfAnalyzerGFX::AvgBatches() { return Low16(FrameCheck(gPeriod.countBatches)); }
std::int32_t PerfAnalyzerGFX::AvgVertices() { return FrameCheck(gPeriod.countVertices); }
std::int32_t PerfAnalyzerGFX::AvgTriangles() { return FrameCheck(gPeriod.countTriangles); }
// These getters return the values of the last closing frame. They survive OnReStart and OnClear,
// which do not touch gLast.
std::uint16_t PerfAnalyzerGFX::frameSetPassCall() { return gLast.setPassCall; }
std::uint16_t PerfAnalyzerGFX::frameDrawCall() { return gLast.drawCall; }
std::uint16_t PerfAnalyzerGFX::frameBatches() { return gLast.batches; }
std::int32_t PerfAnalyzerGFX::frameVertices() { return gLast.vertices; }
std::int32_t PerfAnalyzerGFX::frameTriangles() { return gLast.triangles; }
std::int32_t PerfAnalyzerGFX::ScreenWidth() { return gLast.screenWidth; }
std::int32_t PerfAnalyzerGFX::ScreenHeight() { return gLast.screenHeight; }

void RegisterGFXFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerGFX",
                                  [] { return std::make_shared<PerfAnalyzerGFX>(); });
}

}  // namespace Quorvel::Perf
