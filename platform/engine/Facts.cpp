/*
 * Collects the facts about the machine and maps platform and reachability values to and from text.
 * Detect fills an AppFacts from several sources, and a figure that can't be read falls back to a
 * default, such as "Linux PC" for the model. Processor and memory figures and the model name come
 * through the given SystemFiles, while the system description, reachability and host name are
 * asked of the running system directly.
 */
#include "platform/engine/Facts.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/SystemFiles.h"

namespace platform {

namespace {

std::string Trim(std::string s) {
    const auto* ws = " \t\r\n";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

std::string ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    // A file that can't be opened leaves the line empty, so the caller sees "" and not an error.
    std::getline(in, line);
    return Trim(line);
}

// PRETTY_NAME of /etc/os-release, without its quotes; "" when missing.
std::string OsPrettyName() {
    std::ifstream in("/etc/os-release");
    const std::string key = "PRETTY_NAME=";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0)
            continue;
        auto value = Trim(line.substr(key.size()));
        // Quotes go only as a matching pair. The size check keeps a lone quote, which is both
        // front and back, from being taken for one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

std::string OperatingSystem() {
    std::string text = "Linux";
    utsname u{};
    if (uname(&u) == 0)
        text = std::string(u.sysname) + " " + u.release;
    const auto pretty = OsPrettyName();
    if (!pretty.empty())
        text += " (" + pretty + ")";
    return text;
}

InternetReachability DetectReachability() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return InternetReachability::NotReachable;
    auto result = InternetReachability::NotReachable;
    for (auto* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read below.
        if (!a->ifa_addr || (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const auto family = a->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            // The first non-loopback interface that is up with an IPv4 or IPv6 address decides.
            // The carrier value is not produced here, and no connection is tried.
            result = InternetReachability::ReachableViaLocalAreaNetwork;
            break;
        }
    }
    freeifaddrs(list);
    return result;
}

std::string HostName() {
    // One byte less than the array is offered to gethostname, so the last one stays zero and ends
    // the text even if the name was cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

int ProcessorFrequencyMHz(const SystemFiles& files) {
    // The cpufreq maximum wins when present: 3600000 kHz gives 3600.
    if (auto khz = files.CpuMaxFreqKHz(); khz && *khz > 0)
        return static_cast<int>(*khz / 1000);
    // The upper bound keeps the rounded value within int, and a NaN fails the comparison too.
    if (auto mhz = files.CpuMHz(); mhz && *mhz > 0 && *mhz < 1e7)
        return static_cast<int>(std::lround(*mhz));
    return 0;
}

struct PlatformName {
    RuntimePlatform platform;
    const char* text;
    const char* flag;
};

// Read in both directions: ToString returns `text`, ParseRuntimePlatform matches `flag` exactly. A
// platform without a row here would print as "Android" and have no flag.
constexpr PlatformName kPlatformNames[] = {
    {RuntimePlatform::Android, "Android", "android"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer", "iphone"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer", "linux"},
    {RuntimePlatform::WebGLPlayer, "WebGLPlayer", "webgl"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer", "windows"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer", "osx"},
    {RuntimePlatform::Editor, "Editor", "editor"},
};

}  // namespace

const char* ToString(RuntimePlatform p) {
    for (const auto& n : kPlatformNames) {
        if (n.platform == p)
            return n.text;
    }
    return "Android";
}

std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name) {
    for (const auto& n : kPlatformNames) {
        if (name == n.flag)
            return n.platform;
    }
    return std::nullopt;
}

const char* ToString(InternetReachability r) {
    switch (r) {
        case InternetReachability::NotReachable:
            return "NotReachable";
        case InternetReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case InternetReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

AppFacts AppFacts::Detect() {
    return Detect(SystemFiles());
}

AppFacts AppFacts::Detect(const SystemFiles& files) {
    AppFacts facts;
    // The right side has no leading slash because appending an absolute path would replace the
    // root.
    facts.deviceModel = ReadFirstLine(files.Root() / "sys/devices/virtual/dmi/id/product_name");
    if (facts.deviceModel.empty())
        facts.deviceModel = "Linux PC";
    facts.operatingSystem = OperatingSystem();
    facts.reachability = DetectReachability();
    facts.deviceName = HostName();
    facts.processorType = files.CpuModelName().value_or("");
    facts.processorFrequencyMHz = ProcessorFrequencyMHz(files);
    // hardware_concurrency() may return 0 when the count is unknown; at least 1 is reported.
    facts.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (auto kb = files.MemTotalKB(); kb && *kb > 0)
        facts.systemMemorySizeMB = static_cast<int>(*kb / 1024);
    return facts;
}

}  // namespace platform
