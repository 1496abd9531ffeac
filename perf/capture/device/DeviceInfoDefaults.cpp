/*
 * Answers device questions from the current Player's facts, profiler and target frame rate.
 * Nothing is stored here, so each call reads the engine anew. Engine() is the one way to the
 * Player, which must be current when a getter runs.
 */
#include "perf/capture/device/DeviceInfoDefaults.h"

#include "perf/capture/device/DeviceMemory.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

platform::Player& DeviceInfoDefaults::Engine() {
    return platform::Player::Current();
}

std::int32_t DeviceInfoDefaults::CalculateTotalMemory(std::int64_t size) {
    return RoundTotalMemory(size);
}

std::int32_t DeviceInfoDefaults::GetDeviceTotalMemory() {
    return CalculateTotalMemory(Engine().Facts().systemMemorySizeMB);
}

std::int32_t DeviceInfoDefaults::GetTotalAllocatedMemory(bool /*isSync*/) {
    auto& profiler = Engine().Profiler();
    // Summed in bytes and divided once, so the fraction is cut only once: three parts of 1.5 MB
    // give 4, where dividing each first would give 3.
    const std::int64_t bytes = profiler.AllocatedMemoryForGraphicsDriver() +
                               profiler.ManagedHeapSizeLong() +
                               platform::EngineProfiler::TotalReservedMemoryLong();
    return static_cast<std::int32_t>(bytes / 1048576);
}

std::string DeviceInfoDefaults::GetDeviceProcessorModel() {
    return Engine().Facts().processorType;
}

std::int32_t DeviceInfoDefaults::GetCPUMaxFreqKHz() {
    return Engine().Facts().processorFrequencyMHz;
}

std::string DeviceInfoDefaults::GetAppVersionCode() {
    return Engine().Facts().appVersion;
}

std::string DeviceInfoDefaults::GetDeviceName() {
    return Engine().Facts().deviceName;
}

std::int32_t DeviceInfoDefaults::GetCurrentRefreshRate() {
    return Engine().TargetFrameRate();
}

}  // namespace Quorvel::Perf
