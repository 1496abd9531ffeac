/*
 * Grades the device by the engine's system memory at Init, and moves the CPU read time on when a
 * usage is asked for.
 */
#include "perf/capture/device/DeviceInfoIOS.h"

#include "platform/engine/Player.h"

namespace Quorvel::Perf {

void DeviceInfoIOS::Init() {
    SetDefaultDeviceLevel();
    InitSupporedRefresh();
}

void DeviceInfoIOS::SetDefaultDeviceLevel() {
    const int memory = Engine().Facts().systemMemorySizeMB;
    if (memory <= 2048) {
        curDeviceLevel_ = DeviceLevel::LOW;
    } else if (memory <= 3072) {
        curDeviceLevel_ = DeviceLevel::MIDDLE;
    } else {
        curDeviceLevel_ = DeviceLevel::HIGH;
    }
}

// Same bound as LOW in SetDefaultDeviceLevel: 2048 MB answers false, 2049 MB true.
bool DeviceInfoIOS::IsPreLoadCar() {
    return Engine().Facts().systemMemorySizeMB > 2048;
}

void DeviceInfoIOS::GetCpuUsage() {
    const float now = static_cast<float>(Engine().TimeMs() / 1000.0);
    // After a read at 10.0 s, a call at 10.3 s changes nothing and one at 10.5 s moves the time.
    if (now - readCpuTime_ >= StatsRefresh_)
        readCpuTime_ = now;
}

float DeviceInfoIOS::GetAppCpuUsage() {
    GetCpuUsage();
    return appCpuUsage_;
}

float DeviceInfoIOS::GetTotalCpuUsage() {
    GetCpuUsage();
    return totalCpuUsage_;
}

}  // namespace Quorvel::Perf
