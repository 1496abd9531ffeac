#pragma once
// The engine profiler markers: 32 built-in markers read every frame (the
// last completed frame's elapsed time); each sample records each marker's
// longest frame, and the report period keeps the means of 18 of them and
// the samples in which the three script-update markers exceeded 33 ms.
// Sampling runs only while the core's development flag is set (it starts
// false and no operation sets it but a test's), so records carry
// isEnabled false and zeros, and the markers are not recorded. Main thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerModel : public AbsPerfAnalyzerFeature {
public:
    static constexpr int kMarkers = 32;
    // The engine's marker names, in record order.
    static const std::array<const char*, kMarkers>& recordersArray();

    struct RecorderEntry {
        std::int32_t hashCode = 0;
        bool isValid = false;
        std::string name;
        int marker = 0;    // index in recordersArray
        int recorder = 0;  // the engine's marker id
    };

    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    static PerfAnalyzerProtoData::ModelData GetModel();
    // totalMs / samples (integer division); 0 when either is not positive.
    static std::int32_t GetCountTime(std::int32_t totalMs, std::int32_t samples);

    // Means over the samples in which the marker was above 0 ms.
    static std::int32_t CountBehaviourUpdateTime();
    static std::int32_t CountLateBehaviourUpdateTime();
    static std::int32_t CountFixedBehaviourUpdateTime();
    static std::int32_t CountCameraRenderTime();
    static std::int32_t CountGUIRepaintTime();
    static std::int32_t CountCullScriptableTime();
    static std::int32_t CountPhysicsProcessingTime();
    static std::int32_t CountPhysicsSimulateTime();
    static std::int32_t CountAnimatorsUpdateTime();
    static std::int32_t CountMeshSkinningUpdateTime();
    static std::int32_t CountParticleSystemUpdateTime();
    static std::int32_t CountUIRenderingUpdateBatchesTime();
    static std::int32_t CountUIRenderingRenderOverlaysTime();
    static std::int32_t CountCanvasBuildBatchTime();
    static std::int32_t CountLoadingReadObjectThreadedTime();
    static std::int32_t CountLoadingUpdatePreloadingTime();
    static std::int32_t CountLogStringToConsoleTime();
    static std::int32_t CountShaderCreateGPUProgramTime();
    // Samples above 33 ms of markers 2, 3 and 4.
    static std::uint16_t ErrorBehaviourUpdateTime();
    static std::uint16_t ErrorLateBehaviourUpdate();
    static std::uint16_t ErrorFixedBehaviourUpdate();

    const std::vector<RecorderEntry>& Entries() const { return recorderEntryList; }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    std::vector<RecorderEntry> recorderEntryList;
    std::array<float, kMarkers> recorderEntryData{};  // seconds, by marker index
    PerfAnalyzerProtoData::ModelData modelFrameData;

    static std::atomic<bool> isInit;  // set and cleared on the main thread
};

void RegisterModelFeature();

}  // namespace Quorvel::Perf
