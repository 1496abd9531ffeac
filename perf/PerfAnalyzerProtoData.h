#pragma once
// The holder of the analyzer's record types and of the report format's
// protocol version: one 0.5 s sample (`FrameData`) with its sub-records, and
// the key event. Records are plain values; a record belongs to one holder at
// a time (the current sample, a ring slot, the drain batch, a pool) and its
// lists travel with it (moved, keeping their capacity).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::Perf {

// A sample's begin/end events (perf/capture/PerfAnalyzerCPU.cpp), pooled:
// the handle gives the batch back to its pool.
struct SampleEventBatch;
struct SampleEventBatchReturn {
    void operator()(SampleEventBatch* batch) const noexcept;
};

struct PerfAnalyzerProtoData {
    static constexpr const char* ProtocolVersion = "0.4.5";

    // One timed code section of a sample; milliseconds are floor(s x 1000)
    // in 16 bits.
    struct SamplerFrameData {
        std::string key;
        std::int32_t count = 0;            // completed calls in the sample
        std::uint16_t maxTime = 0;         // longest single call
        std::uint16_t maxFrameTime = 0;    // largest running total of the key's calls
        std::uint16_t totalFrameTime = 0;  // summed call time
        bool operator==(const SamplerFrameData&) const = default;
    };

    struct CpuFrameData {
        std::uint16_t fps = 0;  // x 100, floor, low 16 bits (0 for an infinite rate)
        std::uint16_t appCpuUsage = 0;
        std::uint16_t totalAppCpuUsage = 0;
        bool isJank = false;
        bool isBigJank = false;
        bool isDropFps = false;
        bool isLowFps = false;
        // Written by the drain in place (its texts keep their capacity).
        std::vector<SamplerFrameData> samplerFrameList;
        // The sample's events, handed to the drain with its CPU part; not
        // part of the record's value: a copy carries none, and records
        // compare equal whatever they hold here.
        struct Events {
            std::unique_ptr<SampleEventBatch, SampleEventBatchReturn> batch;
            Events() = default;
            Events(Events&&) noexcept = default;
            Events& operator=(Events&&) noexcept = default;
            Events(const Events&) {}
            Events& operator=(const Events& other) {
                if (this != &other)
                    batch.reset();
                return *this;
            }
            bool operator==(const Events&) const { return true; }
        } sampleEvents;
        bool operator==(const CpuFrameData&) const = default;
    };

    struct GCFrameData {
        std::uint8_t gcCount = 0;
        std::uint16_t gcTime = 0;       // ms
        std::uint16_t gcHeapAlloc = 0;  // KB
        bool operator==(const GCFrameData&) const = default;
    };

    // Written as level, battery temperature, CPU temperature by the frame
    // record's writer.
    struct BatteryLevelFrameData {
        std::uint16_t batteryLevel = 0;
        std::uint16_t cpuTemperature = 0;
        std::uint16_t batteryTemperature = 0;
        bool operator==(const BatteryLevelFrameData&) const = default;
    };

    // MB but the last three (as the game and the layer give them).
    struct MemoryFrameData {
        std::int32_t managedHeapSize = 0;
        std::int32_t managedUsedSize = 0;
        std::int32_t totalAllocatedMemory = 0;
        std::int32_t totalReservedMemory = 0;
        std::int32_t frameDeviceMemory = 0;
        std::int32_t graphicsMemory = 0;
        std::int32_t javaHeap = 0;
        std::int32_t nativeHeap = 0;
        std::int32_t luaMemory = 0;
        std::int32_t webTotalMemor = 0;
        std::int32_t webDynamicMemory = 0;
        bool operator==(const MemoryFrameData&) const = default;
    };

    // One measurement of the game's UseMemoryLog: MB after minus before.
    struct MemoryData {
        std::string memoryType;
        std::int32_t value = 0;
        bool operator==(const MemoryData&) const = default;
    };
    struct MemoryFuncList {
        std::uint16_t frameId = 0;
        std::string funcName;
        std::vector<MemoryData> list;
        bool operator==(const MemoryFuncList&) const = default;
    };

    struct NetworkData {
        std::string name;
        std::int32_t totalByteCount = 0;
        std::int32_t maxByteCount = 0;
        std::uint16_t count = 0;  // at most 60000
        bool operator==(const NetworkData&) const = default;
    };

    struct NetworkFrameData {
        std::int32_t frameInByte = 0;
        std::int32_t frameOutByte = 0;
        std::uint16_t ping = 0;
        std::uint16_t physicsPing = 0;
        std::vector<NetworkData> inDataList;
        std::vector<NetworkData> outDataList;
        bool operator==(const NetworkFrameData&) const = default;
    };

    struct GfxFrameData {
        std::uint16_t drawCall = 0;
        std::uint16_t batches = 0;
        std::int32_t vertices = 0;   // thousands, rounded up
        std::int32_t triangles = 0;  // thousands, rounded up
        std::uint16_t setPassCall = 0;
        bool operator==(const GfxFrameData&) const = default;
    };

    // Profiler markers: floor(longest frame time of the marker x 1000) ms.
    struct ModelScript {
        std::uint16_t coroutinesDelayedCalls = 0, behaviourUpdate = 0, lateBehaviourUpdate = 0,
                      fixedBehaviourUpdate = 0;
        bool operator==(const ModelScript&) const = default;
    };
    struct ModelRender {
        std::uint16_t renderLoop = 0, cameraRender = 0, cullScriptable = 0, gfxWaitForPressen = 0,
                      guiRepaint = 0, particleSystemDraw = 0;
        bool operator==(const ModelRender&) const = default;
    };
    struct ModelPhysics {
        std::uint16_t physicsProcessing = 0, physicsFetchResults = 0, physicsSimulate = 0,
                      physics2DSimulate = 0, physics2DInterpolatePoses = 0;
        bool operator==(const ModelPhysics&) const = default;
    };
    struct ModelAnimation {
        std::uint16_t animatorsUpdate = 0, playablePrepareFrame = 0, meshSkinningUpdate = 0;
        bool operator==(const ModelAnimation&) const = default;
    };
    struct ModelParticle {
        std::uint16_t particleSystem = 0, particleSystemEndUpdateAll = 0;
        bool operator==(const ModelParticle&) const = default;
    };
    struct ModelUI {
        std::uint16_t uiRenderingUpdateBatches = 0, canvasRenderSubBatch = 0,
                      uiRenderingRenderOverlays = 0, canvasBuildBatch = 0;
        bool operator==(const ModelUI&) const = default;
    };
    struct ModelGC {
        std::uint16_t gcAlloc = 0, gcCollect = 0, gcMarkDependecies = 0;
        bool operator==(const ModelGC&) const = default;
    };
    struct ModelLoading {
        std::uint16_t loadingReadObjectThreaded = 0, loadingUpdatePreloading = 0;
        bool operator==(const ModelLoading&) const = default;
    };
    struct ModelOther {
        std::uint16_t logStringToConsole = 0, waitForTargetFps = 0, shaderCreateGpuProgram = 0;
        bool operator==(const ModelOther&) const = default;
    };
    struct ModelData {
        bool isEnabled = false;
        ModelScript script;
        ModelRender render;
        ModelPhysics physics;
        ModelAnimation animation;
        ModelParticle particle;
        ModelUI ui;
        ModelGC gc;
        ModelLoading loading;
        ModelOther other;
        bool operator==(const ModelData&) const = default;
    };

    struct CustomFrameData {
        std::string name;
        std::uint16_t value = 0;
        bool operator==(const CustomFrameData&) const = default;
    };

    // One sample.
    struct FrameData {
        std::uint16_t frameId = 0;
        float frameUseTime = 0;  // longest engine frame, seconds
        float frameTime = 0;     // report period start to the sample's close, seconds
        CpuFrameData cpuFrameData;
        std::vector<CustomFrameData> customFrameData;
        GCFrameData gcFrameData;
        BatteryLevelFrameData batteryLevel;
        MemoryFrameData memoryFrameData;
        NetworkFrameData networkFrameData;
        GfxFrameData gfxFrameData;
        ModelData modelData;
        bool operator==(const FrameData&) const = default;
    };

    // One key event.
    struct MessageFrameData {
        std::uint16_t frameId = 0;  // the sample index when it was recorded
        std::string messageType;
        std::string messageInfo;
        bool operator==(const MessageFrameData&) const = default;
    };

    // The packet loss of one connection over a report period.
    struct NetworkLossDataForID {
        std::string id;
        std::int32_t outLossRate = 0;  // lost / requested x 10000, rounded down
        std::vector<std::uint16_t> outLossIndex;  // sample of each lost outgoing probe
        std::int32_t inLossRate = 0;              // missing / expected x 10000, rounded down
        std::vector<std::uint16_t> inLossIndex;   // sample stamped on each missing incoming probe
        bool operator==(const NetworkLossDataForID&) const = default;
    };

    // One screenshot of the report period.
    struct ScreenShotData {
        std::uint16_t frameId = 0;  // the sample index when the shot was asked for
        std::string shotPhotoName;
        bool operator==(const ScreenShotData&) const = default;
    };

    // A world position or rotation (Euler angles) as the game gives it.
    struct Vector3 {
        float x = 0, y = 0, z = 0;
        bool operator==(const Vector3&) const = default;
    };

    // One interval of the position track.
    struct AreaPointRotaData {
        std::uint16_t frameId = 0;  // the sample index when the interval began
        float frameTime = 0;        // engine frame time summed over the interval, s
        Vector3 point;              // last position of the interval
        Vector3 rota;               // last rotation of the interval
        std::uint16_t speed = 0;    // world units per second, rounded up
        bool operator==(const AreaPointRotaData&) const = default;
    };

    // The census of one asset kind: summed runtime memory and object count.
    struct ResourceCategory {
        std::int64_t size = 0;   // bytes
        std::int32_t count = 0;  // loaded objects of the kind
        bool operator==(const ResourceCategory&) const = default;
    };

    // One finished census: the totals of every kind, in the report's order.
    struct ResourceCategoryData {
        std::uint16_t frameId = 0;  // the sample index when the census started
        ResourceCategory texture, mesh, material, shader, animation, audio, font, textAsset;
        bool operator==(const ResourceCategoryData&) const = default;
    };

    // One of the largest objects of a kind.
    struct ResourceCategoryAsset {
        std::int32_t id = 0;  // the engine's instance id
        std::string name;
        std::int64_t size = 0;  // bytes
        bool operator==(const ResourceCategoryAsset&) const = default;
    };

    struct ResourceCategoryAssetData {
        std::int32_t count = 0;                     // loaded objects of the kind
        std::vector<ResourceCategoryAsset> assets;  // the largest, largest first
        bool operator==(const ResourceCategoryAssetData&) const = default;
    };

    // The largest objects of one finished census, per kind.
    struct ResourceCategoryAssetListData {
        std::uint16_t frameId = 0;
        ResourceCategoryAssetData texture, mesh, material, shader, animation, audio, font,
            textAsset;
        bool operator==(const ResourceCategoryAssetListData&) const = default;
    };
};

}  // namespace Quorvel::Perf
