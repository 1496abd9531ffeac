#pragma once
// The device layer of the web player: the Linux answers, with the device
// model, memory size and level taken at Init, the graphics figure from the
// engine profiler and the target frame rate as the one refresh rate.
// Main thread.
#include <cstdint>
#include <string>

#include "perf/capture/device/DeviceInfoLinux.h"
#include "perf/capture/device/DeviceLevel.h"

namespace Quorvel::Perf {

class DeviceInfoWebGL : public DeviceInfoDefaults {
public:
    // GetSystemInfo, then InitDeviceLevel.
    void Init() override;
    std::string GetDeviceName() override { return deviceModel_; }
    std::int32_t GetDeviceLevel() override { return static_cast<std::int32_t>(curDeviceLevel_); }
    std::string GetDeviceProcessorModel() override { return cpuType_; }
    // The engine's graphics-driver allocation / 1048576.
    std::int32_t GetGraphicsMemory() override;
    // Total-memory rounding of the stored size.
    std::int32_t GetDeviceTotalMemory() override;
    // A new one-element list: the engine's target frame rate.
    std::vector<std::int32_t> GetSupportedRefresh() override;

    // Re-reads the device model and the system memory size.
    void GetSystemInfo();
    // HIGH above 6143 MB, MIDDLE above 4095 MB, else LOW.
    void InitDeviceLevel();

private:
    DeviceLevel curDeviceLevel_ = DeviceLevel::MIDDLE;
    ProcessCpuState cpu_;  // as on Linux; nothing measures on the web player
    std::int64_t systemMemorySize_ = 0;  // MB
    std::string deviceModel_;
    std::string cpuType_;
};

}  // namespace Quorvel::Perf
