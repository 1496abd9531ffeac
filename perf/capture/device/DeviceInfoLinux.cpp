/*
 * Reads the uptime and process times under systemRoot_ through a SystemFiles made for each call,
 * and keeps the starting figures in cpu_.
 */
#include "perf/capture/device/DeviceInfoLinux.h"

#include <unistd.h>

#include <string>

#include "platform/engine/SystemFiles.h"

namespace Quorvel::Perf {

DeviceInfoLinux::DeviceInfoLinux(std::filesystem::path systemRoot)
    : systemRoot_(std::move(systemRoot)) {}

void DeviceInfoLinux::CpuInit() {
    // targetProcessID starts at -1, so the first call sets the figures and later ones leave them
    // alone.
    if (cpu_.targetProcessID > 0)
        return;
    cpu_.prevUtime = 0;
    cpu_.prevStime = 0;
    cpu_.targetProcessID = static_cast<std::int32_t>(getpid());
    cpu_.prevUptime = GetSystemUptimeInSeconds();
}

float DeviceInfoLinux::GetSystemUptimeInSeconds() const {
    return static_cast<float>(platform::SystemFiles(systemRoot_).UptimeSeconds().value_or(0));
}

bool DeviceInfoLinux::TryGetProcessCPUTime(std::int32_t processID, std::int64_t& utime,
                                           std::int64_t& stime) const {
    // Zeroed before the read, so a failure can't leave the caller's old figures in place.
    utime = 0;
    stime = 0;
    const auto times = platform::SystemFiles(systemRoot_).ProcessTimes(std::to_string(processID));
    if (!times)
        return false;
    utime = times->utime;
    stime = times->stime;
    return true;
}

}  // namespace Quorvel::Perf
