/*
 * Reads charge, battery temperature and CPU temperature in turn, one per 3-second slot, and writes
 * the latest values into the frame record whenever the frame changes. A start or restart reads all
 * three at once and takes them as the baseline for the drain rate and the temperature spans. The
 * drain query goes through the static instance pointer, while the spans are file-level state and
 * can be read without a running feature.
 */
#include "perf/capture/PerfAnalyzerBatteryLevel.h"

#include <algorithm>
#include <cmath>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

// The temperature spans; main thread. Not reset when the feature ends.
struct Spans {
    std::int32_t minCpu = 0, maxCpu = 0, minBattery = 0, maxBattery = 0;
};
Spans gSpans;

}  // namespace

std::atomic<bool> PerfAnalyzerBatteryLevel::isInit{false};
PerfAnalyzerBatteryLevel* PerfAnalyzerBatteryLevel::battery = nullptr;

void PerfAnalyzerBatteryLevel::OnInit() {
    battery = this;
    isInit.store(true, std::memory_order_release);
    OnReStart();
}

void PerfAnalyzerBatteryLevel::OnReStart() {
    InitBatteryLevel();
}

void PerfAnalyzerBatteryLevel::OnClear() {
    if (battery == this)
        battery = nullptr;
    isInit.store(false, std::memory_order_release);
}

void PerfAnalyzerBatteryLevel::ReadLevel() {
    // A negative reading counts as 0; a reading of 0.85 becomes 85 percent.
    level = std::max(platform::Player::Current().BatteryLevel(), 0.0f) * 100.0f;
}

void PerfAnalyzerBatteryLevel::InitBatteryLevel() {
    isGetBatteryLevelError = false;
    isLowPowerModeEnabled = false;
    ReadLevel();
    cpuTemperature = DeviceInfoManager::GetCpuTemperature();
    batteryTemperature = DeviceInfoManager::GetBatteryTemperature();
    // Both ends start at the current reading, so each span begins at 0. Starting from zeros would
    // count the whole temperature as a change.
    gSpans = {cpuTemperature, cpuTemperature, batteryTemperature, batteryTemperature};
    startLevel = level;
    batteryLevelLimitTime = PerfAnalyzer::RealtimeSinceStartup();
    index = 0;
}

void PerfAnalyzerBatteryLevel::OnUpdate(bool isChangeFrame) {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    // One value is read per slot, so a given value is refreshed about every 9 seconds.
    if (now - batteryLevelLimitTime >= 3.0) {
        switch (index) {
            case 0:
                // The index runs 0, 1, 2 and back to 0: charge, battery temperature, CPU
                // temperature.
                if (!isGetBatteryLevelError)
                    ReadLevel();
                break;
            case 1:
                batteryTemperature = DeviceInfoManager::GetBatteryTemperature();
                gSpans.minBattery = std::min(gSpans.minBattery, batteryTemperature);
                gSpans.maxBattery = std::max(gSpans.maxBattery, batteryTemperature);
                break;
            default:
                cpuTemperature = DeviceInfoManager::GetCpuTemperature();
                gSpans.minCpu = std::min(gSpans.minCpu, cpuTemperature);
                gSpans.maxCpu = std::max(gSpans.maxCpu, cpuTemperature);
                break;
        }
        index = index >= 2 ? 0 : index + 1;
        // Set to the current time, not advanced by 3 s, so a long stall is followed by one reading
        // and not by a burst.
        batteryLevelLimitTime = now;
    }
    if (isChangeFrame) {
        PerfAnalyzerProtoData::BatteryLevelFrameData record;
        // Rounded down before clamping: 84.9 percent is recorded as 84.
        record.batteryLevel = Clamp16(FloorToInt32(static_cast<double>(level)));
        record.cpuTemperature = Clamp16(cpuTemperature);
        record.batteryTemperature = Clamp16(batteryTemperature);
        PerfAnalyzerFrame::SetBatteryLevelFrameData(record);
    }
}

// A fall from 80 to 78 over 64 frames counts as 32 s, and 2 / 32 * 3600 gives 225 percent per
// hour.
std::uint16_t PerfAnalyzerBatteryLevel::UseBatteryLevel() const {
    if (level >= startLevel)
        return 0;
    // Each frame index stands for half a second. The minimum of 2 gives at least one second, which
    // avoids dividing by zero right after the start.
    const float seconds = static_cast<float>(std::max<int>(PerfAnalyzer::FrameIndex(), 2)) * 0.5f;
    const float perHour = (startLevel - level) / seconds * 3600.0f;
    return Low16(static_cast<std::int64_t>(std::trunc(static_cast<double>(perHour))));
}

std::uint16_t PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel() {
    if (!IsInit() || !battery)
        return 0;
    return battery->UseBatteryLevel();
}

std::uint16_t PerfAnalyzerBatteryLevel::DiffCpuTemperature() {
    // The maximum cannot be below the minimum, because both start from the same reading and only
    // move apart: 38 to 45 gives 7.
    return static_cast<std::uint16_t>(gSpans.maxCpu - gSpans.minCpu);
}

std::uint16_t PerfAnalyzerBatteryLevel::DiffBatteryTemperature() {
    return static_cast<std::uint16_t>(gSpans.maxBattery - gSpans.minBattery);
}

void RegisterBatteryLevelFeature() {
    // Registers a factory, so the feature object is created only when the factory is called.
    PerfAnalyzer::RegisterFeature("PerfAnalyzerBatteryLevel",
                                  [] { return std::make_shared<PerfAnalyzerBatteryLevel>(); });
}

}  // namespace Quorvel::Perf
