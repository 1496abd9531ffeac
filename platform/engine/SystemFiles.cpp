/*
 * Reads small Linux status files below root_ and turns their text into numbers, names and lists. A
 * query loads a whole file with Read, picks out the part it needs with Fields or ColonValue, and
 * converts it with the strict number parsers; a failure at one of these steps ends as nullopt or,
 * in the folder scans, as a skipped entry. The helpers pass string_views into the loaded text, so
 * that string must outlive them. ReadIntegerFile stands apart: it takes a full path, ignores root_
 * and uses a stack buffer.
 */
#include "platform/engine/SystemFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// A longer file is refused as a whole, not cut off, so callers never parse a truncated text.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

std::string_view TrimView(std::string_view s) {
    const auto* ws = " \t\r\n";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// The whole trimmed text must be one number that fits T: "42\n" gives 42, while "42 kB", "+42",
// blank text and an overflowing value give nullopt.
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = TrimView(text);
    T value{};
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// from_chars ignores the locale, so the decimal separator is a point whatever the process has set.
std::optional<double> ParseDouble(std::string_view text) {
    text = TrimView(text);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Pieces of `text` split at runs of blanks.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
        const auto start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t') ++i;
        // Blanks at the end of the text leave i == start, which must not become an empty field:
        // "12.5 40\n" gives two pieces.
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The value of the first "key<blanks>: value" line of a cpuinfo-style text.
std::optional<std::string_view> ColonValue(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const auto line = text.substr(pos, end - pos);
        // For a last line without a newline this lands past the end of the text, which ends the
        // loop.
        pos = end + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // The whole trimmed name must match, so "Pss" does not pick up a "Pss_Anon:" line. The
        // split is at the first colon; later ones stay in the value.
        if (TrimView(line.substr(0, colon)) == key)
            return TrimView(line.substr(colon + 1));
    }
    return std::nullopt;
}

std::filesystem::path Relative(std::string_view first, std::string_view pid,
                               std::string_view file) {
    return std::filesystem::path(first) / std::string(pid) / std::string(file);
}

}  // namespace

SystemFiles::SystemFiles(std::filesystem::path root) : root_(std::move(root)) {}

// `relative` must not start with "/": joining an absolute path would replace root_. An empty file
// gives an empty string, not nullopt.
std::optional<std::string> SystemFiles::Read(const std::filesystem::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    // Reads to the end instead of asking for the size, as /proc files commonly report 0. The last,
    // short block makes read() fail but still has a gcount, so it is appended before the loop
    // stops.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes)
            return std::nullopt;
    }
    // Reaching the end of the file also sets failbit; only badbit means that reading itself went
    // wrong.
    if (in.bad())
        return std::nullopt;
    return text;
}

std::optional<double> SystemFiles::UptimeSeconds() const {
    auto text = Read("proc/uptime");
    if (!text)
        return std::nullopt;
    const auto fields = Fields(*text);
    if (fields.empty())
        return std::nullopt;
    return ParseDouble(fields.front());
}

std::optional<ProcessCpuTimes> SystemFiles::ParseProcessStat(std::string_view text) {
    // The last ")" is used because the command name may contain one: in "7 (a) b) S 1 ..." the
    // fields start at "S".
    const auto close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // After ")": state(1) ppid(2) ... utime(12) stime(13) ... starttime(20).
    const auto fields = Fields(text.substr(close + 1));
    if (fields.size() < 13)
        return std::nullopt;
    ProcessCpuTimes times;
    // Indexes count from 0, so the 12th and 13th fields are 11 and 12.
    auto utime = ParseInteger<std::int64_t>(fields[11]);
    auto stime = ParseInteger<std::int64_t>(fields[12]);
    if (!utime || !stime)
        return std::nullopt;
    times.utime = *utime;
    times.stime = *stime;
    // The start time is optional: with fewer than 20 fields, or an unreadable 20th, the CPU times
    // are still returned and startTime stays 0.
    if (fields.size() >= 20) {
        if (auto start = ParseInteger<std::int64_t>(fields[19]))
            times.startTime = *start;
    }
    return times;
}

std::optional<ProcessCpuTimes> SystemFiles::ProcessTimes(std::string_view pid) const {
    auto text = Read(Relative("proc", pid, "stat"));
    if (!text)
        return std::nullopt;
    return ParseProcessStat(*text);
}

std::optional<std::int64_t> SystemFiles::ParseKBLine(std::string_view text, std::string_view key) {
    auto value = ColonValue(text, key);
    if (!value)
        return std::nullopt;
    auto v = *value;
    // Drops the unit without converting: "1234 kB" becomes "1234 ", which ParseInteger trims to
    // 1234. Another unit stays in the text and makes the parse fail.
    if (v.size() >= 2 && v.substr(v.size() - 2) == "kB")
        v = v.substr(0, v.size() - 2);
    return ParseInteger<std::int64_t>(v);
}

std::optional<std::int64_t> SystemFiles::PssKB(std::string_view pid) const {
    auto text = Read(Relative("proc", pid, "smaps_rollup"));
    if (!text)
        return std::nullopt;
    return ParseKBLine(*text, "Pss");
}

std::optional<std::int64_t> SystemFiles::ResidentKB(std::string_view pid) const {
    auto text = Read(Relative("proc", pid, "statm"));
    if (!text)
        return std::nullopt;
    const auto fields = Fields(*text);
    if (fields.size() < 2)
        return std::nullopt;
    auto pages = ParseInteger<std::int64_t>(fields[1]);
    if (!pages)
        return std::nullopt;
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Multiplied before dividing, so page sizes that are not a whole number of KB would not be
    // rounded early. 2500 pages of 4096 bytes give 10000 KB.
    return *pages * (pageSize > 0 ? pageSize : 4096) / 1024;
}

std::optional<std::int64_t> SystemFiles::MemTotalKB() const {
    auto text = Read("proc/meminfo");
    if (!text)
        return std::nullopt;
    return ParseKBLine(*text, "MemTotal");
}

std::optional<std::string> SystemFiles::CpuModelName() const {
    auto text = Read("proc/cpuinfo");
    if (!text)
        return std::nullopt;
    auto value = ColonValue(*text, "model name");
    if (!value)
        return std::nullopt;
    // Copied, because the view points into `text`, which ends with this call.
    return std::string(*value);
}

std::optional<double> SystemFiles::CpuMHz() const {
    auto text = Read("proc/cpuinfo");
    if (!text)
        return std::nullopt;
    auto value = ColonValue(*text, "cpu MHz");
    if (!value)
        return std::nullopt;
    return ParseDouble(*value);
}

std::optional<std::int64_t> SystemFiles::CpuMaxFreqKHz() const {
    auto text = Read("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!text)
        return std::nullopt;
    return ParseInteger<std::int64_t>(*text);
}

// The error_code overloads keep the scan from throwing: a missing folder gives an empty list, and
// an error on the way ends the loop with the zones found so far.
std::vector<ThermalZone> SystemFiles::ThermalZones() const {
    std::vector<std::pair<int, ThermalZone>> zones;
    std::error_code ec;
    const std::string prefix = "thermal_zone";
    for (std::filesystem::directory_iterator it(root_ / "sys/class/thermal", ec), end;
         !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        // The rest of the name must be a plain number; it is also the sort key, which puts zone 10
        // after zone 2, unlike a sort by name.
        auto number = ParseInteger<int>(std::string_view(name).substr(prefix.size()));
        const auto relative = std::filesystem::path("sys/class/thermal") / name;
        auto temp = Read(relative / "temp");
        if (!number || !temp)
            continue;
        auto milli = ParseInteger<std::int64_t>(*temp);
        if (!milli)
            continue;
        auto type = Read(relative / "type");
        // A zone without a readable type is kept with an empty one. value_or returns a temporary
        // string, so the trimmed view must be copied within this statement.
        zones.push_back({*number, {std::string(TrimView(type.value_or(""))), *milli}});
    }
    std::sort(zones.begin(), zones.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ThermalZone> out;
    for (auto& z : zones) out.push_back(std::move(z.second));
    return out;
}

std::optional<std::int64_t> SystemFiles::BatteryTemperatureTenths() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root_ / "sys/class/power_supply", ec), end;
         !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the choice among several batteries repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto relative = std::filesystem::path("sys/class/power_supply") / name;
        auto type = Read(relative / "type");
        if (!type || TrimView(*type) != "Battery")
            continue;
        // A battery without a usable temperature does not end the search; the next one is tried.
        if (auto temp = Read(relative / "temp")) {
            if (auto tenths = ParseInteger<std::int64_t>(*temp))
                return tenths;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SystemFiles::BatteryCapacityFile() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root_ / "sys/class/power_supply", ec), end;
         !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        // Chosen by the name prefix alone; unlike in BatteryTemperatureTenths, the "type" file is
        // not consulted.
        if (name.rfind("BAT", 0) == 0)
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // Includes root_, so the result can be handed straight to ReadIntegerFile, which also
        // serves as the probe here.
        auto file = (root_ / "sys/class/power_supply" / name / "capacity").string();
        if (ReadIntegerFile(file.c_str()))
            return file;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ReadIntegerFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[64];
    const auto n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // A full buffer may mean that the file goes on, and a cut number would still parse, so 64
    // bytes are refused and 63 is the longest accepted. Empty files and read errors fail here too.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer))
        return std::nullopt;
    return ParseInteger<std::int64_t>(std::string_view(buffer, static_cast<std::size_t>(n)));
}

std::int64_t ClockTicksPerSecond() {
    const long ticks = sysconf(_SC_CLK_TCK);
    // sysconf gives -1 when it cannot tell; the fallback also keeps callers from dividing by zero
    // or a negative rate.
    return ticks > 0 ? ticks : 100;
}

}  // namespace platform
