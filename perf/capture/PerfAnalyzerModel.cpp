/*
 * Turns engine marker timings into one record per sample and into figures for the report period.
 * OnStart resolves the marker names to engine ids, and OnUpdate then keeps each marker's longest
 * frame until a sample ends. At that point the longest frames become whole milliseconds in
 * modelFrameData, feed gPeriod, and the record goes to PerfAnalyzerFrame. The static getters read
 * only gPeriod, so they need no instance and fall back to 0 after OnReStart or OnClear. One marker
 * index ties together recordersArray, Field, kMeanReported, recorderEntryData and the getters, so
 * a reordering has to be made in all of them.
 */
#include "perf/capture/PerfAnalyzerModel.h"

#include <algorithm>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

using ModelData = PerfAnalyzerProtoData::ModelData;

// The record field of each marker, in recordersArray order.
std::uint16_t& Field(ModelData& m, int marker) {
    // The case numbers are positions in recordersArray, and the last one, 31, is served by
    // default. A marker inserted in the middle shifts every later case as well as the indices
    // passed to Mean.
    switch (marker) {
        case 0: return m.script.coroutinesDelayedCalls;
        case 1: return m.script.behaviourUpdate;
        case 2: return m.script.lateBehaviourUpdate;
        case 3: return m.script.fixedBehaviourUpdate;
        case 4: return m.render.renderLoop;
        case 5: return m.render.cameraRender;
        case 6: return m.render.cullScriptable;
        case 7: return m.render.gfxWaitForPressen;
        case 8: return m.render.guiRepaint;
        case 9: return m.render.particleSystemDraw;
        case 10: return m.physics.physicsProcessing;
        case 11: return m.physics.physicsFetchResults;
        case 12: return m.physics.physicsSimulate;
        case 13: return m.physics.physics2DSimulate;
        case 14: return m.physics.physics2DInterpolatePoses;
        case 15: return m.animation.animatorsUpdate;
        case 16: return m.animation.playablePrepareFrame;
        case 17: return m.animation.meshSkinningUpdate;
        case 18: return m.particle.particleSystem;
        case 19: return m.particle.particleSystemEndUpdateAll;
        case 20: return m.ui.uiRenderingUpdateBatches;
        case 21: return m.ui.canvasRenderSubBatch;
        case 22: return m.ui.canvasBuildBatch;
        case 23: return m.ui.uiRenderingRenderOverlays;
        case 24: return m.gc.gcAlloc;
        case 25: return m.gc.gcCollect;
        case 26: return m.gc.gcMarkDependecies;
        case 27: return m.loading.loadingReadObjectThreaded;
        case 28: return m.loading.loadingUpdatePreloading;
        case 29: return m.other.logStringToConsole;
        case 30: return m.other.waitForTargetFps;
        default: return m.other.shaderCreateGpuProgram;
    }
}

// Markers whose mean is reported.
constexpr bool kMeanReported[PerfAnalyzerModel::kMarkers] = {
    false, true,  true,  true,  false, true,  true,  false, true,  false, true,
    false, true,  false, false, true,  false, true,  true,  false, true,  false,
    true,  true,  false, false, false, true,  true,  true,  false, true};

// Report period; main thread.
struct Period {
    // Both arrays are indexed by marker, but only entries set in kMeanReported are ever filled;
    // the others stay 0.
    std::array<std::int32_t, PerfAnalyzerModel::kMarkers> countTime{};  // summed ms
    std::array<std::int32_t, PerfAnalyzerModel::kMarkers> count{};      // samples above 0 ms
    std::array<std::uint16_t, 3> errors{};  // markers 2..4 above 33 ms
};
Period gPeriod;

// Samples of 5, 0 and 8 ms give a sum of 13 over a count of 2, so the mean is 6: the zero sample
// is left out and the fraction is cut off.
std::int32_t Mean(int marker) {
    return PerfAnalyzerModel::GetCountTime(gPeriod.countTime[static_cast<std::size_t>(marker)],
                                           gPeriod.count[static_cast<std::size_t>(marker)]);
}

}  // namespace

std::atomic<bool> PerfAnalyzerModel::isInit{false};

const std::array<const char*, PerfAnalyzerModel::kMarkers>& PerfAnalyzerModel::recordersArray() {
    return platform::ProfilerMarkers::Names();
}

PerfAnalyzerProtoData::ModelData PerfAnalyzerModel::GetModel() {
    // The development flag is read once per record, so a change to it takes effect with the next
    // sample and never in the middle of one.
    ModelData m;
    m.isEnabled = PerfAnalyzer::IsDevelopment();
    return m;
}

std::int32_t PerfAnalyzerModel::GetCountTime(std::int32_t totalMs, std::int32_t samples) {
    // This also covers a marker that had no sample above 0 ms, where the division would be by
    // zero.
    if (totalMs <= 0 || samples <= 0)
        return 0;
    return totalMs / samples;
}

void PerfAnalyzerModel::OnInit() {
    isInit.store(true, std::memory_order_release);
    // OnStart reads isEnabled from this record, so it has to be in place before OnStart runs.
    modelFrameData = GetModel();
}

void PerfAnalyzerModel::OnStart() {
    recorderEntryList.clear();
    auto& markers = platform::Player::Current().Markers();
    const auto& names = recordersArray();
    for (int i = 0; i < kMarkers; ++i) {
        const int id = markers.Find(names[static_cast<std::size_t>(i)]);
        // A marker the engine does not know gets no entry, so its record field is never written
        // and its mean stays 0.
        if (id < 0)
            continue;
        // The entry carries its own marker index because skipped names shift positions in the
        // list: if index 4 is not found, the fifth entry is marker 5.
        recorderEntryList.push_back(
            {PerfAnalyzerKey::StringToHash(names[static_cast<std::size_t>(i)]), true,
             names[static_cast<std::size_t>(i)], i, id});
    }
    if (modelFrameData.isEnabled)
        markers.SetRecording(true);
    OnReStart();
}

void PerfAnalyzerModel::OnReStart() {
    // Only the period sums start over. The longest frames gathered for the running sample stay in
    // recorderEntryData and count in the new period when that sample ends.
    gPeriod = {};
}

void PerfAnalyzerModel::OnClear() {
    OnReStart();
    isInit.store(false, std::memory_order_release);
    // An empty list means OnStart found no markers or never ran, so there is no recording to stop.
    // The player is checked too, since it may be gone before the feature is cleared.
    if (!recorderEntryList.empty() && platform::Player::HasCurrent())
        platform::Player::Current().Markers().SetRecording(false);
    recorderEntryList.clear();
}

void PerfAnalyzerModel::OnUpdate(bool isChangeFrame) {
    // Reading comes before the sample-end test, so the frame that closes a sample is still part of
    // it.
    if (modelFrameData.isEnabled) {
        const auto& markers = platform::Player::Current().Markers();
        for (const auto& e : recorderEntryList) {
            const float t = static_cast<float>(static_cast<double>(markers.LastFrameNs(e.recorder)) * 1e-9);
            auto& stored = recorderEntryData[static_cast<std::size_t>(e.marker)];
            // The maximum is kept, not the sum: frames of 4, 12 and 7 ms leave 12 ms as the
            // marker's value for the sample.
            stored = std::max(stored, t);
        }
    }
    if (!isChangeFrame)
        return;
    if (modelFrameData.isEnabled) {
        for (const auto& e : recorderEntryList) {
            auto& stored = recorderEntryData[static_cast<std::size_t>(e.marker)];
            // Rounding is downward, so a longest frame of 0.9 ms becomes 0 and does not enter the
            // mean.
            const std::uint16_t ms = Low16(FloorToInt32(static_cast<double>(stored) * 1000.0));
            Field(modelFrameData, e.marker) = ms;
            const auto at = static_cast<std::size_t>(e.marker);
            if (kMeanReported[at] && ms > 0) {
                gPeriod.countTime[at] += ms;
                gPeriod.count[at] += 1;
            }
            // The test uses the whole milliseconds, so 33.9 ms has become 33 and is not counted,
            // while a value of 34 is. Markers 1 to 3 map to errors 0 to 2.
            if (e.marker >= 1 && e.marker <= 3 && ms > 33)
                ++gPeriod.errors[static_cast<std::size_t>(e.marker - 1)];
            // Without this reset the longest frame of one sample would carry over into all later
            // ones.
            stored = 0;
        }
    }
    // The record is handed over even when sampling is disabled, so each sample still gets its
    // model part, with isEnabled false.
    PerfAnalyzerFrame::SetModelData(modelFrameData);
    modelFrameData = GetModel();
}

// Each index passed to Mean below must be true in kMeanReported; otherwise OnUpdate never adds to
// its sums and the getter returns 0.
std::int32_t PerfAnalyzerModel::CountBehaviourUpdateTime() { return Mean(1); }
std::int32_t PerfAnalyzerModel::CountLateBehaviourUpdateTime() { return Mean(2); }
std::int32_t PerfAnalyzerModel::CountFixedBehaviourUpdateTime() { return Mean(3); }
std::int32_t PerfAnalyzerModel::CountCameraRenderTime() { return Mean(5); }
std::int32_t PerfAnalyzerModel::CountCullScriptableTime() { return Mean(6); }
std::int32_t PerfAnalyzerModel::CountGUIRepaintTime() { return Mean(8); }
std::int32_t PerfAnalyzerModel::CountPhysicsProcessingTime() { return Mean(10); }
std::int32_t PerfAnalyzerModel::CountPhysicsSimulateTime() { return Mean(12); }
std::int32_t PerfAnalyzerModel::CountAnimatorsUpdateTime() { return Mean(15); }
std::int32_t PerfAnalyzerModel::CountMeshSkinningUpdateTime() { return Mean(17); }
std::int32_t PerfAnalyzerModel::CountParticleSystemUpdateTime() { return Mean(18); }
std::int32_t PerfAnalyzerModel::CountUIRenderingUpdateBatchesTime() { return Mean(20); }
std::int32_t PerfAnalyzerModel::CountCanvasBuildBatchTime() { return Mean(22); }
std::int32_t PerfAnalyzerModel::CountUIRenderingRenderOverlaysTime() { return Mean(23); }
std::int32_t PerfAnalyzerModel::CountLoadingReadObjectThreadedTime() { return Mean(27); }
std::int32_t PerfAnalyzerModel::CountLoadingUpdatePreloadingTime() { return Mean(28); }
std::int32_t PerfAnalyzerModel::CountLogStringToConsoleTime() { return Mean(29); }
std::int32_t PerfAnalyzerModel::CountShaderCreateGPUProgramTime() { return Mean(31); }
// These count samples, not frames: several slow frames within one sample raise the counter by one.
std::uint16_t PerfAnalyzerModel::ErrorBehaviourUpdateTime() { return gPeriod.errors[0]; }
std::uint16_t PerfAnalyzerModel::ErrorLateBehaviourUpdate() { return gPeriod.errors[1]; }
std::uint16_t PerfAnalyzerModel::ErrorFixedBehaviourUpdate() { return gPeriod.errors[2]; }

void RegisterModelFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerModel",
                                  [] { return std::make_shared<PerfAnalyzerModel>(); });
}

}  // namespace Quorvel::Perf
