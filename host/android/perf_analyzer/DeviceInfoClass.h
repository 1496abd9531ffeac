#pragma once
// Linux implementation of the performance analyzer's device class
// "com.perfAnalyzer.DeviceInfo" (static methods only). Units:
//   getTotalPss            long, KB: Pss of proc/self/smaps_rollup (else
//                          the resident size of proc/self/statm)
//   getTotalPss5min        long, KB: getTotalPss + the graphics estimate setting
//   getCpuRate             float, percent of the whole machine: the process's
//                          CPU time (proc/self/stat) since the previous call
//                          (the first call: since the process started)
//   GetBatteryTemperature  int, tenths of a degree Celsius: the battery of
//                          sys/class/power_supply, else the setting
//   GetCpuTemperature      int, tenths of a degree Celsius: the CPU thermal
//                          zone of sys/class/thermal (else its first zone),
//                          else the setting
//   getJavaHeap            long, KB: the setting (no Java heap here)
//   getNativeHeap          long, KB: C heap in use (EngineProfiler)
//   getModel, getSoC       String: the device model and the processor type
//   getCPUMaxFreqKHz       int, kHz: the processor frequency
//   getTotalMemory_meminfo long, bytes: the system memory size
//   getCurrentNetType      int: 1 when the reachability is the local network
//                          (wifi), else 0
//   getOperatorName        String: the setting ("")
//   getMemoryInfoThrottleTime long: the setting (0)
//   getSystemStorage, getSystemStorage_avail  long, bytes: statvfs of the
//                          data folder (size, space available to the app)
//   getSDCardStorage, getSDCardStorage_avail  long: 0 (no SD card)
//   getSupportedRefreshRates(activity)  int[], Hz: the display setting ({60})
//   getCurrentRefreshRate(activity)     int, Hz: the display setting (60)
// Model, processor, frequency, memory, reachability and the data folder are
// taken from the current Player on the main thread at registration (the
// analyzer's sampling thread must not ask Player::Current()); every method
// may then be called from any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Facts.h"

namespace platform {
class Player;
}

namespace host::android {

struct DeviceInfoSettings {
    std::filesystem::path systemRoot = "/";  // where proc/ and sys/ are read
    std::int64_t graphicsEstimateKB = 0;
    std::int64_t javaHeapKB = 0;
    std::string operatorName;
    std::int64_t memoryInfoThrottleTime = 0;
    std::int32_t batteryTemperature = 0;  // without a battery sensor
    std::int32_t cpuTemperature = 0;      // without a thermal zone
    std::vector<std::int32_t> supportedRefreshRates{60};
    std::int32_t currentRefreshRate = 60;
};

// What the class takes from the Player at registration.
struct DeviceInfoFacts {
    std::string model;
    std::string soc;
    std::int32_t maxFreqKHz = 0;
    std::int64_t totalMemoryBytes = 0;
    int processorCount = 1;
    platform::InternetReachability reachability = platform::InternetReachability::NotReachable;
    std::filesystem::path dataFolder;

    static DeviceInfoFacts From(platform::Player& player);
};

class DeviceInfoClass {
public:
    // Takes the facts of the current Player and registers the class. Main
    // thread, after the Player exists; throws std::logic_error without one.
    static void Register();

    // Settings (kept across registrations). Any thread.
    static void Configure(DeviceInfoSettings settings);
    static DeviceInfoSettings Settings();
    static DeviceInfoFacts Facts();
};

}  // namespace host::android
