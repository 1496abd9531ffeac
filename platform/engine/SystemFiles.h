#pragma once
// Readers of the Linux /proc and /sys files the engine and the Linux
// Android side take device figures from. Every path is read below a root
// folder ("/" on a real machine; tests point it at a fixture tree). A file
// that is missing, unreadable or not in the expected form gives nullopt
// (or false), never an exception. Safe from any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// User and system CPU time of a process, in clock ticks (sysconf(_SC_CLK_TCK)).
struct ProcessCpuTimes {
    std::int64_t utime = 0;
    std::int64_t stime = 0;
    std::int64_t startTime = 0;  // ticks after boot when the process started
};

// One /sys/class/thermal/thermal_zone*: its "type" text and "temp" in
// thousandths of a degree Celsius.
struct ThermalZone {
    std::string type;
    std::int64_t milliCelsius = 0;
};

class SystemFiles {
public:
    explicit SystemFiles(std::filesystem::path root = "/");

    const std::filesystem::path& Root() const { return root_; }

    // The first number of proc/uptime (seconds since boot).
    std::optional<double> UptimeSeconds() const;
    // proc/<pid>/stat ("self" for this process). The fields are counted after
    // the last ")" (the command name may hold spaces and parentheses): utime
    // and stime are the 12th and 13th after it (the 14th and 15th of the
    // line), starttime the 20th (the line's 22nd).
    std::optional<ProcessCpuTimes> ProcessTimes(std::string_view pid = "self") const;
    // The "Pss:" line of proc/<pid>/smaps_rollup, in KB.
    std::optional<std::int64_t> PssKB(std::string_view pid = "self") const;
    // Resident pages of proc/<pid>/statm (its second number) in KB.
    std::optional<std::int64_t> ResidentKB(std::string_view pid = "self") const;
    // "MemTotal:" of proc/meminfo, in KB.
    std::optional<std::int64_t> MemTotalKB() const;
    // The first "model name" of proc/cpuinfo.
    std::optional<std::string> CpuModelName() const;
    // The first "cpu MHz" of proc/cpuinfo.
    std::optional<double> CpuMHz() const;
    // sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq, in kHz.
    std::optional<std::int64_t> CpuMaxFreqKHz() const;
    // Every readable zone of sys/class/thermal, in zone-number order.
    std::vector<ThermalZone> ThermalZones() const;
    // "temp" (tenths of a degree Celsius) of the first sys/class/power_supply
    // entry whose "type" is "Battery".
    std::optional<std::int64_t> BatteryTemperatureTenths() const;
    // The "capacity" file (percent) of the first sys/class/power_supply/BAT*
    // entry, in name order, that holds a number.
    std::optional<std::string> BatteryCapacityFile() const;

    // Parsers of the texts above (public for tests of odd contents).
    static std::optional<ProcessCpuTimes> ParseProcessStat(std::string_view text);
    static std::optional<std::int64_t> ParseKBLine(std::string_view text, std::string_view key);

private:
    std::optional<std::string> Read(const std::filesystem::path& relative) const;

    std::filesystem::path root_;
};

// The integer a small file (at most 63 bytes, e.g. a /sys value) holds,
// read without allocating; nullopt when missing or not a number.
std::optional<std::int64_t> ReadIntegerFile(const char* path);

// Ticks per second of the process stat times (sysconf(_SC_CLK_TCK), 100 if unknown).
std::int64_t ClockTicksPerSecond();

}  // namespace platform
