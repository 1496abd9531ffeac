#pragma once
// The device layer of the iPhone player (never chosen by the manager: the
// iPhone player gets the Android layer). The Linux answers, with a level
// from the memory size, the refresh list {60}, CPU usages that nothing sets
// (0), no allocated or available memory (0) and an empty version. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfoDefaults.h"
#include "perf/capture/device/DeviceLevel.h"

namespace Quorvel::Perf {

class DeviceInfoIOS : public DeviceInfoDefaults {
public:
    // SetDefaultDeviceLevel, then InitSupporedRefresh.
    void Init() override;
    std::int32_t GetDeviceLevel() override { return static_cast<std::int32_t>(curDeviceLevel_); }
    std::vector<std::int32_t> GetSupportedRefresh() override { return supports_; }
    float GetAppCpuUsage() override;
    float GetTotalCpuUsage() override;
    std::int32_t GetDeviceAvailMemory() override { return 0; }
    std::int32_t GetTotalAllocatedMemory(bool /*isSync*/) override { return 0; }
    std::string GetAppVersionCode() override { return {}; }

    // LOW up to 2048 MB, MIDDLE up to 3072 MB, else HIGH.
    void SetDefaultDeviceLevel();
    void InitSupporedRefresh() { supports_ = {60}; }
    // True above 2048 MB of system memory.
    bool IsPreLoadCar();
    std::int32_t GetResidentMemory() { return 0; }
    std::string GetLastCrashInfo() { return {}; }
    // Moves the read time to the current game time once StatsRefresh passed.
    void GetCpuUsage();

    float ReadCpuTime() const { return readCpuTime_; }

private:
    DeviceLevel curDeviceLevel_ = DeviceLevel::MIDDLE;
    float StatsRefresh_ = 0.5f;  // s
    float readCpuTime_ = 0;      // game time, s
    float appCpuUsage_ = 0;
    float totalCpuUsage_ = 0;
    std::vector<std::int32_t> supports_;
};

}  // namespace Quorvel::Perf
