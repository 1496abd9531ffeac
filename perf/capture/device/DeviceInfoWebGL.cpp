/*
 * Copies the device model and memory size from the engine at Init and derives the level from the
 * stored size, while the graphics figure and refresh rate are asked of the engine on each call.
 */
#include "perf/capture/device/DeviceInfoWebGL.h"

#include "platform/engine/Player.h"

namespace Quorvel::Perf {

void DeviceInfoWebGL::Init() {
    // Must come first: the level is computed from the size stored here.
    GetSystemInfo();
    InitDeviceLevel();
}

void DeviceInfoWebGL::GetSystemInfo() {
    const auto& facts = Engine().Facts();
    deviceModel_ = facts.deviceModel;
    systemMemorySize_ = facts.systemMemorySizeMB;
}

void DeviceInfoWebGL::InitDeviceLevel() {
    // Whole MB, so 6144 is HIGH, 6143 MIDDLE and 4095 LOW.
    if (systemMemorySize_ > 6143) {
        curDeviceLevel_ = DeviceLevel::HIGH;
    } else if (systemMemorySize_ > 4095) {
        curDeviceLevel_ = DeviceLevel::MIDDLE;
    } else {
        curDeviceLevel_ = DeviceLevel::LOW;
    }
}

std::int32_t DeviceInfoWebGL::GetGraphicsMemory() {
    return static_cast<std::int32_t>(Engine().Profiler().AllocatedMemoryForGraphicsDriver() /
                                     1048576);
}

std::int32_t DeviceInfoWebGL::GetDeviceTotalMemory() {
    return CalculateTotalMemory(systemMemorySize_);
}

std::vector<std::int32_t> DeviceInfoWebGL::GetSupportedRefresh() {
    return {Engine().TargetFrameRate()};
}

}  // namespace Quorvel::Perf
