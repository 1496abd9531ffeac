#pragma once
// The meta header of a report file as one plain record: its 90 fields and
// the custom-label list in file order. The writer fills it from the report
// period's MetaData and the collectors' live figures; one field walk
// (ForEachField) writes it, reads it back and names its fields for dumps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/report/PerfAnalyzerSaveReport.h"

namespace Quorvel::Perf {

class ByteBuffer;

struct PerfAnalyzerMetaHeader {
    using LabelStringData = PerfAnalyzerCustomLabel::LabelStringData;
    using LabelIntData = PerfAnalyzerCustomLabel::LabelIntData;
    struct LabelList {
        std::vector<LabelStringData> strings;
        std::vector<LabelIntData> ints;
        bool operator==(const LabelList&) const = default;
    };

    std::string version;
    std::string title;
    std::int64_t getSecond = 0;
    std::string deviceModel, device, deviceLevel, sceneSign, gameVersion, protocolVersion, playerId;
    std::int64_t groupId = 0;
    std::string reportSign;
    std::uint16_t frameIndex = 0;
    std::int32_t avgPing = 0, avgPhysicsPing = 0, allInByte = 0, allOutByte = 0;
    std::uint16_t pingJank = 0, pingBigJank = 0, pingPhysicsJank = 0, pingPhysicsBigJank = 0;
    std::int32_t avgFps = 0;
    std::uint16_t timeJankCount = 0, timeBigJankCount = 0;
    std::int32_t timeStutter = 0, totalPssMemory = 0, diffMemory = 0, maxUseMemory = 0,
                 screenWidth = 0, screenHeight = 0;
    std::string currentNetType, quality, graphicsDeviceVersion, systemLanguage;
    std::int32_t systemMemorySize = 0;
    std::string operatingSystem;
    std::int32_t errorCount = 0;
    std::string perfDogId;
    std::int32_t processorFrequency = 0;
    std::string processorType;
    std::int32_t processorCount = 0;
    std::string operatorName;
    std::int32_t logCount = 0, warningCount = 0, isCrash = 0;
    std::string platform, deviceName, buildPackageName;
    std::optional<LabelList> labels;  // not written while the serializer is off
    std::string graphicsDeviceName, graphicsDeviceMaxVersion;
    std::int32_t graphicsMemorySize = 0;
    std::uint16_t useBatteryLevel = 0;
    bool isAutoSaveReport = false;
    std::uint16_t reportSeconds = 0;
    std::int32_t inLossRate = 0, outLossRate = 0;  // 1/10000
    std::uint16_t groupIndex = 0;
    std::int32_t heapAlloc = 0;
    std::uint16_t gcCount = 0;
    std::int32_t maxUseManagedMemory = 0, areaSize = 0;
    std::int32_t totalStorageSpace = 0, freeStorageSpace = 0;  // MB
    std::uint16_t avgSpeed = 0;
    std::int32_t maxLuaMemory = 0;
    std::uint16_t maxSetPassCall = 0, maxDrawCall = 0, maxBatches = 0;
    std::int32_t maxVertices = 0, maxTriangles = 0;
    std::uint16_t hourDropFpsCount = 0, hourLowFpsCount = 0, avgAppCpuUsage = 0,
                  avgTotalCpuUsage = 0, avgSetPassCall = 0, avgDrawCall = 0, avgBatches = 0;
    std::int32_t avgVertices = 0, avgTriangles = 0;
    std::string supportedRefresh;
    std::int32_t currentRefreshRate = 0, maxSupportedRefreshRate = 0, targetFrameRate = 0;
    bool isAppFocusFalse = false;
    std::int32_t maxFrameUseTime = 0;  // ms
    std::string deviceSoC;
    std::int32_t maxNativeHeap = 0, maxJavaHeap = 0, maxWebTotalMemory = 0, maxWebDynamicMemory = 0;

    bool operator==(const PerfAnalyzerMetaHeader&) const = default;

    // Calls f(name, field) for every field in file order (the label list
    // between buildPackageName and graphicsDeviceName).
    template <class H, class F>
    static void ForEachField(H& h, F&& f);

    // The header of the running period: its MetaData and the two flags of
    // the report feature, the rest read now; the label list while the
    // serializer runs.
    static PerfAnalyzerMetaHeader Collect(const PerfAnalyzerSaveReport::MetaData& meta,
                                          bool isAutoSaveReport, bool isAppFocusFalse);
    static void Write(ByteBuffer& buffer, const PerfAnalyzerMetaHeader& header);
    // Reads a header written by a running analyzer (with its label list) to
    // the end of `buffer`'s data: EndOfStreamError, IndexOutOfRangeError or
    // DecodingError on bad data.
    static PerfAnalyzerMetaHeader Read(ByteBuffer& buffer);

    // i32 total, i32 s + s x {key, value}, i32 k + k x {key, i32 value}.
    static void WriteLabelList(ByteBuffer& buffer, const std::vector<LabelStringData>& strings,
                               const std::vector<LabelIntData>& ints);
    static LabelList ReadLabelList(ByteBuffer& buffer);

    // floor(float(bytes) x (1/1024) x (1/1024)) in single precision.
    static std::int32_t StorageMB(std::int64_t bytes);
};

template <class H, class F>
void PerfAnalyzerMetaHeader::ForEachField(H& h, F&& f) {
    f("version", h.version);
    f("title", h.title);
    f("getSecond", h.getSecond);
    f("deviceModel", h.deviceModel);
    f("device", h.device);
    f("deviceLevel", h.deviceLevel);
    f("sceneSign", h.sceneSign);
    f("gameVersion", h.gameVersion);
    f("protocolVersion", h.protocolVersion);
    f("playerId", h.playerId);
    f("groupId", h.groupId);
    f("reportSign", h.reportSign);
    f("frameIndex", h.frameIndex);
    f("avgPing", h.avgPing);
    f("avgPhysicsPing", h.avgPhysicsPing);
    f("allInByte", h.allInByte);
    f("allOutByte", h.allOutByte);
    f("pingJank", h.pingJank);
    f("pingBigJank", h.pingBigJank);
    f("pingPhysicsJank", h.pingPhysicsJank);
    f("pingPhysicsBigJank", h.pingPhysicsBigJank);
    f("avgFps", h.avgFps);
    f("timeJankCount", h.timeJankCount);
    f("timeBigJankCount", h.timeBigJankCount);
    f("timeStutter", h.timeStutter);
    f("totalPssMemory", h.totalPssMemory);
    f("diffMemory", h.diffMemory);
    f("maxUseMemory", h.maxUseMemory);
    f("screenWidth", h.screenWidth);
    f("screenHeight", h.screenHeight);
    f("currentNetType", h.currentNetType);
    f("quality", h.quality);
    f("graphicsDeviceVersion", h.graphicsDeviceVersion);
    f("systemLanguage", h.systemLanguage);
    f("systemMemorySize", h.systemMemorySize);
    f("operatingSystem", h.operatingSystem);
    f("errorCount", h.errorCount);
    f("perfDogId", h.perfDogId);
    f("processorFrequency", h.processorFrequency);
    f("processorType", h.processorType);
    f("processorCount", h.processorCount);
    f("operatorName", h.operatorName);
    f("logCount", h.logCount);
    f("warningCount", h.warningCount);
    f("isCrash", h.isCrash);
    f("platform", h.platform);
    f("deviceName", h.deviceName);
    f("buildPackageName", h.buildPackageName);
    f("labels", h.labels);
    f("graphicsDeviceName", h.graphicsDeviceName);
    f("graphicsDeviceMaxVersion", h.graphicsDeviceMaxVersion);
    f("graphicsMemorySize", h.graphicsMemorySize);
    f("useBatteryLevel", h.useBatteryLevel);
    f("isAutoSaveReport", h.isAutoSaveReport);
    f("reportSeconds", h.reportSeconds);
    f("inLossRate", h.inLossRate);
    f("outLossRate", h.outLossRate);
    f("groupIndex", h.groupIndex);
    f("heapAlloc", h.heapAlloc);
    f("gcCount", h.gcCount);
    f("maxUseManagedMemory", h.maxUseManagedMemory);
    f("areaSize", h.areaSize);
    f("totalStorageSpace", h.totalStorageSpace);
    f("freeStorageSpace", h.freeStorageSpace);
    f("avgSpeed", h.avgSpeed);
    f("maxLuaMemory", h.maxLuaMemory);
    f("maxSetPassCall", h.maxSetPassCall);
    f("maxDrawCall", h.maxDrawCall);
    f("maxBatches", h.maxBatches);
    f("maxVertices", h.maxVertices);
    f("maxTriangles", h.maxTriangles);
    f("hourDropFpsCount", h.hourDropFpsCount);
    f("hourLowFpsCount", h.hourLowFpsCount);
    f("avgAppCpuUsage", h.avgAppCpuUsage);
    f("avgTotalCpuUsage", h.avgTotalCpuUsage);
    f("avgSetPassCall", h.avgSetPassCall);
    f("avgDrawCall", h.avgDrawCall);
    f("avgBatches", h.avgBatches);
    f("avgVertices", h.avgVertices);
    f("avgTriangles", h.avgTriangles);
    f("supportedRefresh", h.supportedRefresh);
    f("currentRefreshRate", h.currentRefreshRate);
    f("maxSupportedRefreshRate", h.maxSupportedRefreshRate);
    f("targetFrameRate", h.targetFrameRate);
    f("isAppFocusFalse", h.isAppFocusFalse);
    f("maxFrameUseTime", h.maxFrameUseTime);
    f("deviceSoC", h.deviceSoC);
    f("maxNativeHeap", h.maxNativeHeap);
    f("maxJavaHeap", h.maxJavaHeap);
    f("maxWebTotalMemory", h.maxWebTotalMemory);
    f("maxWebDynamicMemory", h.maxWebDynamicMemory);
}

}  // namespace Quorvel::Perf
