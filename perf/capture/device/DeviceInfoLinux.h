#pragma once
// The device layer of the Linux player: the neutral answers of
// DeviceInfoDefaults with the app CPU usage of `cpuUsage`, which stays 0:
// the measuring steps below exist, but nothing turns their figures into a
// usage (real CPU figures come through the Android layer's device class).
// Main thread.
#include <cstdint>
#include <filesystem>

#include "perf/capture/device/DeviceInfoDefaults.h"

namespace Quorvel::Perf {

// The process CPU figures of the last measurement (Linux and web layers).
struct ProcessCpuState {
    std::int32_t targetProcessID = -1;
    std::int64_t prevUtime = 0;  // clock ticks of proc/<pid>/stat
    std::int64_t prevStime = 0;
    float prevUptime = 0;  // seconds since boot
    float cpuUsage = 0;
    float getTime = 0;
};

class DeviceInfoLinux : public DeviceInfoDefaults {
public:
    // `systemRoot`: where proc/ is read ("/"; tests give a fixture tree).
    explicit DeviceInfoLinux(std::filesystem::path systemRoot = "/");

    float GetAppCpuUsage() override { return cpu_.cpuUsage; }

    // When no process is measured yet: the current process, previous times
    // 0, previous uptime now.
    void CpuInit();
    // The first number of proc/uptime; 0 when it cannot be read.
    float GetSystemUptimeInSeconds() const;
    // utime and stime of proc/<processID>/stat (fields 14 and 15, counted
    // after the command name's last ")"); false with both 0 on any error.
    bool TryGetProcessCPUTime(std::int32_t processID, std::int64_t& utime,
                              std::int64_t& stime) const;

    const ProcessCpuState& CpuState() const { return cpu_; }

private:
    std::filesystem::path systemRoot_;
    ProcessCpuState cpu_;
};

}  // namespace Quorvel::Perf
