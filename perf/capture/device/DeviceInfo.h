#pragma once
// One platform's device information: every device question of the analyzer,
// answered by the layer the manager chose. Integer results are 32-bit,
// memory in whole MB, except the storage figures (bytes, 64-bit).
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::Perf {

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    virtual void Init() = 0;
    virtual void Clear() = 0;
    virtual std::int32_t GetDeviceTotalMemory() = 0;
    virtual std::int32_t GetDeviceAvailMemory() = 0;
    virtual std::int32_t GetGraphicsMemory() = 0;
    virtual std::int32_t GetTotalAllocatedMemory(bool isSync) = 0;
    virtual std::string GetDeviceProcessorModel() = 0;
    virtual std::int32_t GetDeviceLevel() = 0;
    virtual std::int32_t GetCPUMaxFreqKHz() = 0;
    virtual float GetAppCpuUsage() = 0;
    virtual float GetTotalCpuUsage() = 0;
    virtual std::string GetAppVersionCode() = 0;
    virtual std::int32_t GetBatteryTemperature() = 0;
    virtual std::string GetCurrentNetType() = 0;
    virtual std::string GetOperatorName() = 0;
    virtual std::int32_t GetCpuTemperature() = 0;
    virtual std::string GetDeviceName() = 0;
    virtual std::string GetCrashInfo() = 0;
    virtual std::int64_t GetTotalStorageSpace() = 0;
    virtual std::int64_t GetFreeStorageSpace() = 0;
    virtual std::vector<std::int32_t> GetSupportedRefresh() = 0;
    virtual std::int32_t GetCurrentRefreshRate() = 0;
    virtual void SetUpdateCallStaticTime(std::int32_t timeMs) = 0;
    virtual std::string GetDeviceSoC() = 0;
    virtual std::int32_t GetJavaHeap() = 0;
    virtual std::int32_t GetNativeHeap() = 0;
    virtual std::int32_t GetWebTotalMemor() = 0;
    virtual std::int32_t GetWebDynamicMemory() = 0;
};

}  // namespace Quorvel::Perf
