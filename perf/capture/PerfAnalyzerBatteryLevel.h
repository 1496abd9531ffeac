#pragma once
// The battery collector: one reading every 3 s, cycling through the
// charge, the battery temperature and the CPU temperature; every sample
// record carries the latest three; the report period's drain per hour and
// the temperature spans. Main thread.
#include <atomic>
#include <cstdint>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerBatteryLevel : public AbsPerfAnalyzerFeature {
public:
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    // Percent per hour; 0 while off or when the charge did not fall.
    static std::uint16_t OnGetUseBatteryLevel();
    static std::uint16_t DiffCpuTemperature();
    static std::uint16_t DiffBatteryTemperature();

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    void InitBatteryLevel();
    void ReadLevel();
    std::uint16_t UseBatteryLevel() const;

    double batteryLevelLimitTime = 0;
    float level = 0;
    float startLevel = 0;
    std::int32_t cpuTemperature = 0;
    std::int32_t batteryTemperature = 0;
    std::int32_t index = 0;
    bool isGetBatteryLevelError = false;
    bool isLowPowerModeEnabled = false;

    static std::atomic<bool> isInit;           // set and cleared on the main thread
    static PerfAnalyzerBatteryLevel* battery;  // the running feature; main thread
};

void RegisterBatteryLevelFeature();

}  // namespace Quorvel::Perf
