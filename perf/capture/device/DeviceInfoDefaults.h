#pragma once
// The answers the Linux layer gives, which the web, editor, Windows and iOS
// layers share except where they differ: -1 for a memory figure the
// platform does not have, 0 for temperatures and storage, "" for names,
// "无" for the operator. Engine facts are read from the current Player:
// main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfo.h"

namespace platform {
class Player;
}

namespace Quorvel::Perf {

class DeviceInfoDefaults : public DeviceInfo {
public:
    void Init() override {}
    void Clear() override {}
    // Total-memory rounding of the engine's system memory size.
    std::int32_t GetDeviceTotalMemory() override;
    std::int32_t GetDeviceAvailMemory() override { return -1; }
    // -1: the manager answers the engine's graphics-driver figure.
    std::int32_t GetGraphicsMemory() override { return -1; }
    // (graphics driver + managed heap size + total reserved) / 1048576; isSync ignored.
    std::int32_t GetTotalAllocatedMemory(bool isSync) override;
    std::string GetDeviceProcessorModel() override;
    std::int32_t GetDeviceLevel() override { return 3; }
    // The engine's processor frequency (MHz).
    std::int32_t GetCPUMaxFreqKHz() override;
    float GetAppCpuUsage() override { return 0; }
    float GetTotalCpuUsage() override { return -1; }
    std::string GetAppVersionCode() override;
    std::int32_t GetBatteryTemperature() override { return 0; }
    // Empty: the manager answers the engine's reachability text.
    std::string GetCurrentNetType() override { return {}; }
    std::string GetOperatorName() override { return "无"; }
    std::int32_t GetCpuTemperature() override { return 0; }
    std::string GetDeviceName() override;
    std::string GetCrashInfo() override { return {}; }
    std::int64_t GetTotalStorageSpace() override { return 0; }
    std::int64_t GetFreeStorageSpace() override { return 0; }
    // A new list {60, 30} on every call.
    std::vector<std::int32_t> GetSupportedRefresh() override { return {60, 30}; }
    // The engine's target frame rate.
    std::int32_t GetCurrentRefreshRate() override;
    void SetUpdateCallStaticTime(std::int32_t /*timeMs*/) override {}
    std::string GetDeviceSoC() override { return {}; }
    std::int32_t GetJavaHeap() override { return -1; }
    std::int32_t GetNativeHeap() override { return -1; }
    std::int32_t GetWebTotalMemor() override { return -1; }
    std::int32_t GetWebDynamicMemory() override { return -1; }

    // The total-memory rounding for a 64-bit size in MB.
    static std::int32_t CalculateTotalMemory(std::int64_t size);

protected:
    static platform::Player& Engine();
};

}  // namespace Quorvel::Perf
