#pragma once
// The device layer of the editor (never chosen by the manager): the Linux
// answers, with the app's CPU usage measured from the process's processor
// time at most once a second. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfoDefaults.h"

namespace Quorvel::Perf {

class DeviceInfoEditor : public DeviceInfoDefaults {
public:
    // Recomputed (GetCPUUsage) when more than 1 s of real time passed since
    // the last refresh; answers the last usage.
    float GetAppCpuUsage() override;
    // "{app version}()".
    std::string GetAppVersionCode() override;
    // A new list {999, 60}.
    std::vector<std::int32_t> GetSupportedRefresh() override { return {999, 60}; }

    // Processor time since the previous measurement over wall time times
    // the processor count, in percent; the last usage when either is 0 or less.
    virtual float GetCPUUsage();
    // The current process, its processor time and the time of day.
    void CPUMonitorInit();

protected:
    // Seconds of real time since start-up.
    static float RealtimeSinceStartup();

    std::int32_t currentProcess_ = 0;           // 0 until CPUMonitorInit
    std::int64_t prevTimeStamp_ = 0;            // time of day, ms
    std::int64_t prevTotalProcessorTime_ = 0;   // ms
    float limitTime_ = 0;
    float cpuUsage_ = 0;
};

}  // namespace Quorvel::Perf
