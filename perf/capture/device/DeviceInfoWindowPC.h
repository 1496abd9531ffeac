#pragma once
// The device layer of the Windows player (never chosen by the manager): the
// editor layer's, except that the CPU usage is never computed (0), the
// version is the app version alone and the refresh list is
// {200, 120, 90, 60, 30}. Main thread.
#include "perf/capture/device/DeviceInfoEditor.h"

namespace Quorvel::Perf {

class DeviceInfoWindowPC : public DeviceInfoEditor {
public:
    // Moves the refresh time after 1 s; answers the usage (0).
    float GetAppCpuUsage() override;
    float GetCPUUsage() override { return cpuUsage_; }
    std::string GetAppVersionCode() override { return DeviceInfoDefaults::GetAppVersionCode(); }
    std::vector<std::int32_t> GetSupportedRefresh() override { return {200, 120, 90, 60, 30}; }
};

}  // namespace Quorvel::Perf
