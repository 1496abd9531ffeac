/*
 * Answers static calls on one registered Android class with memory, CPU, temperature, storage and
 * display figures. The answers come from three sources: system files read at the time of the call,
 * facts copied from the Player by Register, and settings given to Configure, which also serve as
 * fallbacks. Facts and settings live in one process-wide state behind a mutex, and handlers work
 * on copies of them. Register must run again to pick up changed Player facts.
 */
#include "host/android/perf_analyzer/DeviceInfoClass.h"

#include <sys/statvfs.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "host/android/ClassNames.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Player.h"
#include "platform/engine/Profiler.h"
#include "platform/engine/SystemFiles.h"

namespace host::android {

namespace {

using platform::android::AndroidInstance;

struct State {
    std::mutex mutex;  // guards every field below; any thread
    DeviceInfoSettings settings;
    DeviceInfoFacts facts;
    // The process's CPU ticks and the uptime at the previous getCpuRate.
    std::optional<std::pair<std::int64_t, double>> previousCpu;
};

// A function-local static is built on first use, and C++ makes that thread-safe, so no start-up
// order matters.
State& TheState() {
    static State state;
    return state;
}

// Returns a copy so that the lock is not held while a handler reads files.
DeviceInfoSettings CurrentSettings() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

DeviceInfoFacts CurrentFacts() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    return s.facts;
}

// PSS divides shared pages among the processes using them, while the resident size counts them in
// full, so the fallback can read higher. With neither available the result is 0.
std::int64_t TotalPssKB(const platform::SystemFiles& files) {
    if (auto pss = files.PssKB())
        return *pss;
    return files.ResidentKB().value_or(0);
}

// Gives the average CPU use since the previous call, as a percentage of all processors together.
// With 100 ticks per second, 200 more ticks over 4 seconds on 2 processors give 2 / (4 * 2) * 100
// = 25. Calls share one previous sample, so each caller shortens the interval the next one sees.
float CpuRate() {
    auto& s = TheState();
    platform::SystemFiles files(CurrentSettings().systemRoot);
    const auto times = files.ProcessTimes();
    const auto uptime = files.UptimeSeconds();
    // Returning before the state is touched keeps the previous sample for the next successful
    // read.
    if (!times || !uptime)
        return 0;
    const std::int64_t ticks = times->utime + times->stime;
    const double perSecond = static_cast<double>(platform::ClockTicksPerSecond());
    // Without a previous sample the interval starts at the process start with 0 ticks used, so the
    // first result is the average over the process's life. startTime is in ticks since boot and is
    // divided to match the uptime in seconds.
    std::pair<std::int64_t, double> since{0, static_cast<double>(times->startTime) / perSecond};
    int processors = 1;
    {
        std::lock_guard lock(s.mutex);
        if (s.previousCpu)
            since = *s.previousCpu;
        s.previousCpu = std::pair{ticks, *uptime};
        // An unknown count of 0 is taken as 1, which keeps the division below from dividing by
        // zero.
        processors = s.facts.processorCount > 0 ? s.facts.processorCount : 1;
    }
    const double seconds = *uptime - since.second;
    // Two calls within the resolution of the uptime clock can give no elapsed time.
    if (seconds <= 0)
        return 0;
    const double cpuSeconds = static_cast<double>(ticks - since.first) / perSecond;
    return static_cast<float>(cpuSeconds / (seconds * processors) * 100.0);
}

// Tenths of a degree Celsius of the CPU zone (type naming the CPU or the
// package), else of the first zone.
std::optional<std::int32_t> CpuTemperatureTenths(const platform::SystemFiles& files) {
    const auto zones = files.ThermalZones();
    if (zones.empty())
        return std::nullopt;
    // Points into zones, so it is valid only while that vector lives. The first zone stays chosen
    // if no type matches.
    const platform::ThermalZone* chosen = &zones.front();
    for (const auto& zone : zones) {
        if (zone.type.find("cpu") != std::string::npos ||
            zone.type.find("pkg") != std::string::npos ||
            zone.type.find("soc") != std::string::npos) {
            chosen = &zone;
            break;
        }
    }
    // Thousandths become tenths, and the integer division drops the rest: 45678 gives 456, meaning
    // 45.6 degrees.
    return static_cast<std::int32_t>(chosen->milliCelsius / 100);
}

// Size or space available of the file system of the data folder, in bytes.
std::int64_t Storage(bool available) {
    const auto folder = CurrentFacts().dataFolder;
    struct statvfs info {};
    if (folder.empty() || statvfs(folder.c_str(), &info) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged processes, so it can be less than all the
    // free space. Both counts are in units of f_frsize, not f_bsize.
    const auto blocks = available ? info.f_bavail : info.f_blocks;
    // Widened before multiplying: 1000000 blocks of 4096 bytes are 4096000000, too large for a
    // signed 32-bit value.
    return static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(info.f_frsize);
}

class DeviceInfoStatics : public platform::android::AndroidStatics {
public:
    // Each On call ties a method name to its handler. The handlers capture nothing and fetch the
    // state when called, so a later Configure takes effect without registering again.
    DeviceInfoStatics() : AndroidStatics(kPerfDeviceInfoClass) {
        On("getTotalPss", [] {
            return TotalPssKB(platform::SystemFiles(CurrentSettings().systemRoot));
        });
        On("getTotalPss5min", [] {
            // One copy serves both uses, so the root and the graphics estimate come from the same
            // configuration.
            const auto settings = CurrentSettings();
            return TotalPssKB(platform::SystemFiles(settings.systemRoot)) +
                   settings.graphicsEstimateKB;
        });
        On("getCpuRate", [] { return CpuRate(); });
        On("GetBatteryTemperature", [] {
            const auto settings = CurrentSettings();
            // The reading wins over the configured value. The lambda's return type is deduced, so
            // the cast has to give the same type as batteryTemperature.
            if (auto t = platform::SystemFiles(settings.systemRoot).BatteryTemperatureTenths())
                return static_cast<std::int32_t>(*t);
            return settings.batteryTemperature;
        });
        On("GetCpuTemperature", [] {
            const auto settings = CurrentSettings();
            return CpuTemperatureTenths(platform::SystemFiles(settings.systemRoot))
                .value_or(settings.cpuTemperature);
        });
        On("getJavaHeap", [] { return CurrentSettings().javaHeapKB; });
        On("getNativeHeap",
           [] { return platform::EngineProfiler::TotalAllocatedMemoryLong() / 1024; });
        On("getModel", [] { return CurrentFacts().model; });
        On("getSoC", [] { return CurrentFacts().soc; });
        On("getCPUMaxFreqKHz", [] { return CurrentFacts().maxFreqKHz; });
        On("getTotalMemory_meminfo", [] { return CurrentFacts().totalMemoryBytes; });
        // Every reachability other than the local network gives 0, including none at all. The
        // value dates from the last Register, so a later network change does not show.
        On("getCurrentNetType", [] {
            return CurrentFacts().reachability ==
                           platform::InternetReachability::ReachableViaLocalAreaNetwork
                       ? 1
                       : 0;
        });
        On("getOperatorName", [] { return CurrentSettings().operatorName; });
        On("getMemoryInfoThrottleTime", [] { return CurrentSettings().memoryInfoThrottleTime; });
        On("getSystemStorage", [] { return Storage(false); });
        On("getSystemStorage_avail", [] { return Storage(true); });
        // A fixed 0, typed as 64-bit to match what the system storage handlers return.
        On("getSDCardStorage", [] { return std::int64_t{0}; });
        On("getSDCardStorage_avail", [] { return std::int64_t{0}; });
        // The activity is accepted to match the call's argument list but has no effect on the
        // answer.
        On("getSupportedRefreshRates", [](std::shared_ptr<AndroidInstance> /*activity*/) {
            return CurrentSettings().supportedRefreshRates;
        });
        On("getCurrentRefreshRate", [](std::shared_ptr<AndroidInstance> /*activity*/) {
            return CurrentSettings().currentRefreshRate;
        });
    }
};

}  // namespace

DeviceInfoFacts DeviceInfoFacts::From(platform::Player& player) {
    const auto& f = player.Facts();
    DeviceInfoFacts facts;
    facts.model = f.deviceModel;
    facts.soc = f.processorType;
    // MHz to kHz: 2400 becomes 2400000.
    facts.maxFreqKHz = f.processorFrequencyMHz * 1000;
    // The cast comes first because 8192 MB is 8589934592 bytes, which overflows 32 bits.
    facts.totalMemoryBytes = static_cast<std::int64_t>(f.systemMemorySizeMB) * 1048576;
    facts.processorCount = f.processorCount;
    facts.reachability = f.reachability;
    facts.dataFolder = player.DataFolder();
    return facts;
}

void DeviceInfoClass::Register() {
    // Built before the lock is taken, so no Player code runs while the mutex is held.
    auto facts = DeviceInfoFacts::From(platform::Player::Current());
    {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        s.facts = std::move(facts);
        // Dropping the old sample makes the next getCpuRate measure from the process start again.
        // The settings are left as they were.
        s.previousCpu.reset();
    }
    platform::android::AndroidClassDefinition definition;
    definition.statics = std::make_shared<DeviceInfoStatics>();
    // Comes after the facts are stored, so a call arriving right after the first registration does
    // not see empty ones.
    platform::android::AndroidClassRegistry::Instance().Register(kPerfDeviceInfoClass,
                                                                 std::move(definition));
}

// Replaces all settings at once, so a caller changing one field should start from a copy of
// Settings().
void DeviceInfoClass::Configure(DeviceInfoSettings settings) {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
}

DeviceInfoSettings DeviceInfoClass::Settings() {
    return CurrentSettings();
}

DeviceInfoFacts DeviceInfoClass::Facts() {
    return CurrentFacts();
}

}  // namespace host::android
