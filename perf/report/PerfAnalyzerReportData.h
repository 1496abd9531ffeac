#pragma once
// The report body of the report format: the i32 frame-section length, the
// frame records, then the report data (version, sample count, report
// seconds, the period's lists and the 67-figure summary). Writers for each
// list, and one reader per writer returning a plain record; ReadBody
// composes them. Readers take outside data: EndOfStreamError,
// IndexOutOfRangeError or DecodingError on bad data, never a read past it
// and never memory reserved from a count beyond the bytes left.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "perf/PerfAnalyzerProtoData.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/ReportErrors.h"

namespace Quorvel::Perf {

struct PerfAnalyzerReportData {
    using Proto = PerfAnalyzerProtoData;
    static constexpr int kResourceKinds = 8;  // texture, mesh, material, shader,
                                              // animation, audio, font, textAsset

    // The census records as the census keeps them.
    using ResourceCategoryData = Proto::ResourceCategoryData;
    using ResourceCategoryAssets = Proto::ResourceCategoryAssetListData;
    // Calls f(name, kind) for the eight kinds of a census record in the
    // report's order.
    template <class R, class F>
    static void ForEachKind(R& record, F&& f) {
        f("Texture", record.texture);
        f("Mesh", record.mesh);
        f("Material", record.material);
        f("Shader", record.shader);
        f("AnimationClip", record.animation);
        f("AudioClip", record.audio);
        f("Font", record.font);
        f("TextAsset", record.textAsset);
    }
    // A position-track point as stored (22 bytes).
    struct AreaPointRota {
        std::uint16_t frameId = 0;
        std::uint16_t seconds = 0;
        std::int32_t x = 0, y = 0, z = 0;
        std::int32_t rotaY = 0;
        std::uint16_t speed = 0;
        bool operator==(const AreaPointRota&) const = default;
    };
    // A grid cell as stored (36 bytes).
    struct AreaCell {
        std::uint16_t seconds = 0;            // ceil of the time spent in the cell
        std::uint16_t jank = 0, bigJank = 0;  // per 10 minutes
        std::int32_t avgFps = 0;              // x 100
        std::int32_t stutter = 0;             // 1/10000
        std::int32_t errorCount = 0;
        std::int16_t xid = 0, zid = 0;
        std::uint16_t drawCall = 0, batches = 0, setPassCall = 0;
        std::int32_t vertices = 0, triangles = 0;
        bool operator==(const AreaCell&) const = default;
    };

    // The summary: 47 x i32 and 20 x u16, 228 bytes.
    struct GeneralViewData {
        std::int32_t avgFps = 0, avgFrameUseTime = 0;
        std::uint16_t timeJankCount = 0, timeBigJankCount = 0;
        std::int32_t timeStutter = 0;
        std::uint16_t hourDropFpsCount = 0, hourLowFpsCount = 0, excessiveCallTimer = 0;
        std::int32_t maxUseMemory = 0, maxUseManagedMemory = 0, maxLuaMemory = 0;
        std::uint16_t timeGcCount = 0, avgGcTime = 0;
        std::int32_t frameHeapAlloc = 0;
        std::uint16_t useBatteryLevel = 0, diffBatteryTemperature = 0, diffCpuTemperature = 0;
        std::int32_t avgPing = 0, avgPhysicsPing = 0;
        std::uint16_t pingJank = 0, pingBigJank = 0, pingPhysicsJank = 0, pingPhysicsBigJank = 0;
        std::int32_t allInByte = 0, allOutByte = 0, inLossRate = 0, outLossRate = 0;
        std::uint16_t maxSetPassCall = 0, maxDrawCall = 0, maxBatches = 0;
        std::int32_t maxVertices = 0, maxTriangles = 0;
        // Count and KB of texture, mesh, material, shader, animation clip,
        // audio clip and font.
        std::array<std::int32_t, 14> resourceCategory{};
        std::uint16_t errorBehaviourUpdateTime = 0, errorLateBehaviourUpdate = 0,
                      errorFixedBehaviourUpdate = 0;
        // Marker means, ms.
        std::int32_t cameraRender = 0, guiRepaint = 0, cullScriptable = 0, physicsProcessing = 0,
                     physicsSimulate = 0, animatorsUpdate = 0, meshSkinningUpdate = 0,
                     particleSystemUpdate = 0, uiRenderingUpdateBatches = 0,
                     uiRenderingRenderOverlays = 0, canvasBuildBatch = 0,
                     loadingReadObjectThreaded = 0, loadingUpdatePreloading = 0,
                     logStringToConsole = 0, shaderCreateGPUProgram = 0, behaviourUpdate = 0,
                     lateBehaviourUpdate = 0, fixedBehaviourUpdate = 0;
        bool operator==(const GeneralViewData&) const = default;

        // f(name, field) for the 67 fields in order.
        template <class H, class F>
        static void ForEachField(H& h, F&& f);
    };

    struct ReportData {
        std::string version;
        std::uint16_t frameIndex = 0;
        std::uint16_t reportSeconds = 0;
        std::vector<std::string> reportList;
        std::vector<Proto::MessageFrameData> keyEvents;
        std::vector<ResourceCategoryData> resourceCategoryData;
        std::vector<ResourceCategoryAssets> resourceCategoryAssets;
        std::vector<Proto::MemoryFuncList> memoryFuncList;
        std::vector<Proto::NetworkLossDataForID> networkLoss;
        std::vector<Proto::ScreenShotData> screenShots;
        std::vector<AreaPointRota> pointRota;
        std::vector<AreaCell> areaCells;
        GeneralViewData summary;
        bool operator==(const ReportData&) const = default;
    };

    struct Body {
        std::int32_t frameSectionLength = 0;
        std::vector<PerfAnalyzerFrameRecord::Record> frames;
        ReportData data;
        bool operator==(const Body&) const = default;
    };

    // Writers: an i32 count, then each entry.
    static void SerializeMessageString(ByteBuffer& b, const std::vector<std::string>& list);
    static void SerializeMessageBytes(ByteBuffer& b,
                                      const std::vector<Proto::MessageFrameData>& list);
    static void SerializeResourceCategoryDataList(ByteBuffer& b,
                                                  const std::vector<ResourceCategoryData>& list);
    static void SerializeResourceCategoryAssetList(ByteBuffer& b,
                                                   const std::vector<ResourceCategoryAssets>& list);
    static void SerializeMemoryFuncList(ByteBuffer& b,
                                        const std::vector<Proto::MemoryFuncList>& list);
    static void SerializeNetworkLossPackets(ByteBuffer& b,
                                            const std::vector<Proto::NetworkLossDataForID>& list);
    static void SerializeScreenShotList(ByteBuffer& b,
                                        const std::vector<Proto::ScreenShotData>& list);
    static void SerializeAreaPointRotaList(ByteBuffer& b,
                                           const std::vector<Proto::AreaPointRotaData>& list);
    static void SerializeCustomAreaDataList(
        ByteBuffer& b, const std::vector<PerfAnalyzerCustomAreaTag::AreaData>& list);
    static void SerializeGeneralViewData(ByteBuffer& b, const GeneralViewData& summary);

    // A loss rate (0..1) in 1/10000: floor(rate x 10000) in single precision.
    static std::int32_t LossRate10000(float rate);

    // The stored forms of a track point and a cell.
    static AreaPointRota ToStored(const Proto::AreaPointRotaData& point);
    static AreaCell ToStored(const PerfAnalyzerCustomAreaTag::AreaData& cell);

    // Readers, one per writer.
    static std::vector<std::string> ReportListUnSerialize(ByteBuffer& b);
    static std::vector<Proto::MessageFrameData> KeyEventTagsUnSerialize(ByteBuffer& b);
    static std::vector<ResourceCategoryData> UnSerializeResourceCategoryDataList(ByteBuffer& b);
    static std::vector<ResourceCategoryAssets> UnSerializeResourceCategoryAssetList(ByteBuffer& b);
    static std::vector<Proto::MemoryFuncList> UnSerializeMemoryList(ByteBuffer& b);
    static std::vector<Proto::NetworkLossDataForID> UnSerializeNetworkLossPackets(ByteBuffer& b);
    static std::vector<Proto::ScreenShotData> UnSerializeScreenShotList(ByteBuffer& b);
    static std::vector<AreaPointRota> UnSerializeAreaPointRotaList(ByteBuffer& b);
    static std::vector<AreaCell> UnSerializeCustomAreaDataList(ByteBuffer& b);
    static GeneralViewData UnSerializeGeneralViewData(ByteBuffer& b);

    // Calls onRecord with each record until `length` bytes (the frame
    // section's length, read before) are consumed; none for 0 or less.
    template <class F>
    static void ReadFrameRecords(ByteBuffer& b, std::int32_t length, F&& onRecord);

    // The report data (version to summary) and the whole body.
    static ReportData ReadReportData(ByteBuffer& b);
    static Body ReadBody(ByteBuffer& b);
};

template <class F>
void PerfAnalyzerReportData::ReadFrameRecords(ByteBuffer& b, std::int32_t length, F&& onRecord) {
    if (length <= 0)
        return;
    if (length > b.ReadableLength())
        throw EndOfStreamError("frame section of " + std::to_string(length) +
                               " bytes beyond the data");
    const std::int32_t end = b.ReadIndex() + length;
    while (b.ReadIndex() < end) onRecord(PerfAnalyzerFrameRecord::Read(b));
}

template <class H, class F>
void PerfAnalyzerReportData::GeneralViewData::ForEachField(H& h, F&& f) {
    f("avgFps", h.avgFps);
    f("avgFrameUseTime", h.avgFrameUseTime);
    f("timeJankCount", h.timeJankCount);
    f("timeBigJankCount", h.timeBigJankCount);
    f("timeStutter", h.timeStutter);
    f("hourDropFpsCount", h.hourDropFpsCount);
    f("hourLowFpsCount", h.hourLowFpsCount);
    f("excessiveCallTimer", h.excessiveCallTimer);
    f("maxUseMemory", h.maxUseMemory);
    f("maxUseManagedMemory", h.maxUseManagedMemory);
    f("maxLuaMemory", h.maxLuaMemory);
    f("timeGcCount", h.timeGcCount);
    f("avgGcTime", h.avgGcTime);
    f("frameHeapAlloc", h.frameHeapAlloc);
    f("useBatteryLevel", h.useBatteryLevel);
    f("diffBatteryTemperature", h.diffBatteryTemperature);
    f("diffCpuTemperature", h.diffCpuTemperature);
    f("avgPing", h.avgPing);
    f("avgPhysicsPing", h.avgPhysicsPing);
    f("pingJank", h.pingJank);
    f("pingBigJank", h.pingBigJank);
    f("pingPhysicsJank", h.pingPhysicsJank);
    f("pingPhysicsBigJank", h.pingPhysicsBigJank);
    f("allInByte", h.allInByte);
    f("allOutByte", h.allOutByte);
    f("inLossRate", h.inLossRate);
    f("outLossRate", h.outLossRate);
    f("maxSetPassCall", h.maxSetPassCall);
    f("maxDrawCall", h.maxDrawCall);
    f("maxBatches", h.maxBatches);
    f("maxVertices", h.maxVertices);
    f("maxTriangles", h.maxTriangles);
    static constexpr const char* kResourceNames[14] = {
        "textureCount",       "textureMemory",       "meshCount",      "meshMemory",
        "materialCount",      "materialMemory",      "shaderCount",    "shaderMemory",
        "animationClipCount", "animationClipMemory", "audioClipCount", "audioClipMemory",
        "fontCount",          "fontMemory"};
    for (std::size_t i = 0; i < h.resourceCategory.size(); ++i)
        f(kResourceNames[i], h.resourceCategory[i]);
    f("errorBehaviourUpdateTime", h.errorBehaviourUpdateTime);
    f("errorLateBehaviourUpdate", h.errorLateBehaviourUpdate);
    f("errorFixedBehaviourUpdate", h.errorFixedBehaviourUpdate);
    f("cameraRender", h.cameraRender);
    f("guiRepaint", h.guiRepaint);
    f("cullScriptable", h.cullScriptable);
    f("physicsProcessing", h.physicsProcessing);
    f("physicsSimulate", h.physicsSimulate);
    f("animatorsUpdate", h.animatorsUpdate);
    f("meshSkinningUpdate", h.meshSkinningUpdate);
    f("particleSystemUpdate", h.particleSystemUpdate);
    f("uiRenderingUpdateBatches", h.uiRenderingUpdateBatches);
    f("uiRenderingRenderOverlays", h.uiRenderingRenderOverlays);
    f("canvasBuildBatch", h.canvasBuildBatch);
    f("loadingReadObjectThreaded", h.loadingReadObjectThreaded);
    f("loadingUpdatePreloading", h.loadingUpdatePreloading);
    f("logStringToConsole", h.logStringToConsole);
    f("shaderCreateGPUProgram", h.shaderCreateGPUProgram);
    f("behaviourUpdate", h.behaviourUpdate);
    f("lateBehaviourUpdate", h.lateBehaviourUpdate);
    f("fixedBehaviourUpdate", h.fixedBehaviourUpdate);
}

}  // namespace Quorvel::Perf
