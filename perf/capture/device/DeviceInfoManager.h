#pragma once
// Everything the analyzer knows about the device, through one static
// facade that owns one platform layer: the web layer on the web player, the
// Linux layer on the Linux player, the Android layer on every other
// platform. It turns engine memory figures into whole MB, decides the
// device level (a level from the analyzer's configuration server wins on
// phones) and answers every device question of the collectors, the report
// header and the public facade.
//
// Threads: the manager is made (first use) and cleared on the main thread,
// where engine facts are read; the getters of stored readings (memory, CPU,
// temperatures, heaps) may be called from any thread. The instance is
// guarded by a lock and each call holds the manager it found, so a Clear on
// the main thread never frees a layer under another thread's call. The
// Player's shutdown clears the manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfo.h"
#include "perf/capture/device/DeviceLevel.h"

namespace Quorvel::Perf {

class DeviceInfoManager {
public:
    // The manager, created on first use: stored as the instance first (so
    // calls during the layer's Init find it), then the layer's Init and the
    // manager's Init. Main thread for the first use.
    static std::shared_ptr<DeviceInfoManager> Instance();
    // Screen width and height from the engine and the layer's total memory.
    static void Init();
    // When a manager exists: it is dropped, then its layer's Clear runs (the
    // layer goes with the manager once no other call holds it).
    static void Clear();

    // Tests: the layer the next manager is made with (none: by platform).
    // Main thread.
    static void SetLayerFactoryForTest(std::function<std::unique_ptr<DeviceInfo>()> make);

    static bool IsWebGL();
    static bool IsMobilePlatform();  // Android or iPhone player

    static void SetUpdateCallStaticTime(std::int32_t timeMs);
    // "DeviceInfoAndroid null" (error line) without a layer; nothing on a
    // layer other than Android's; else the Android layer's CloseFunc.
    static void CloseFunc(bool thread, bool getPSS, bool getTemprature, bool getCpuRate,
                          bool getHeap);

    // On an Android or iPhone player a server level above 0 unchanged;
    // otherwise the layer's level when in 1..4, else 3.
    static std::int32_t GetDeviceLevel();
    static std::string GetDeviceLevelString();
    static void SetConfigDeviceLevel(std::int32_t level);
    static void SetConfigDeviceHighFrame(std::int32_t value);
    static std::int32_t GetSupportHighFrame();
    static std::int32_t GetDeviceTotalMemory();  // as taken by Init

    // Memory, MB.
    static std::int32_t GetDeviceUseMemory();      // layer, isSync false
    static std::int32_t GetDeviceUseMemorySync();  // layer, isSync true (one Android-side call)
    static std::int32_t GetManagedHeapSizeLong();
    static std::int32_t GetManagedUsedSizeLong();
    static std::int32_t GetTotalAllocatedMemoryLong();
    static std::int32_t GetTotalReservedMemoryLong();
    static std::int32_t MemoryLongToInt(std::int64_t value);
    // The layer's figure; below 0, the engine's graphics-driver allocation.
    static std::int32_t GetAllocatedMemoryForGraphicsDriver();
    // The Android layer's; -1 on every other layer.
    static std::int64_t GetMemoryInfoThrottleTime();
    static std::int32_t GetJavaHeap();
    static std::int32_t GetNativeHeap();
    static std::int32_t GetWebTotalMemor();
    static std::int32_t GetWebDynamicMemory();
    static std::int32_t GetDeviceAvailMemory();

    static float GetAppCpuUsage();
    static float GetTotalCpuUsage();
    static std::int32_t GetBatteryTemperature();
    static std::int32_t GetCpuTemperature();
    static std::string GetCrashInfo();
    static std::string GetVersion();  // the layer's app version text

    static std::string GetDeviceSoC();
    static std::string GetOperatorName();
    static std::int64_t GetTotalStorageSpace();  // bytes
    static std::int64_t GetFreeStorageSpace();   // bytes
    static std::int32_t GetCurrentRefreshRate();
    static std::vector<std::int32_t> GetSupportedRefresh();
    // The layer's; when empty, GetNetworkState.
    static std::string GetCurrentNetType();
    // "Data" by carrier data, "WiFi" by local network, else "Not".
    static std::string GetNetworkState();
    // The largest supported rate, computed once it is above 0 and kept for
    // the life of the process.
    static std::int32_t GetMaxSupportedRefresh();

    static std::string GetDeviceName();
    static std::string GetDeviceCPUModel();
    static std::int32_t GetCPUMaxFreqKHz();
    static std::int32_t GetDeviceCPUCount();
    static std::string GetDeviceGPUModel();
    static std::string GetDeviceGPUDriver();
    // "{height}x{width}".
    static std::string GetDeviceDPI();

    // The chosen layer.
    DeviceInfo* Layer() const { return deviceInfo_.get(); }
    // Whether the Android layer was chosen.
    static bool IsAndroid();

    DeviceInfoManager() = default;
    DeviceInfoManager(const DeviceInfoManager&) = delete;
    DeviceInfoManager& operator=(const DeviceInfoManager&) = delete;

private:
    void ClearManager();

    // Chosen before the manager is published and never replaced; it goes
    // with the manager, when the last call holding the manager returns.
    std::unique_ptr<DeviceInfo> deviceInfo_;
};

}  // namespace Quorvel::Perf
