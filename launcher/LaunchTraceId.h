#pragma once
// Identifiers of the launch trace and the hash of the content path.
#include <string>
#include <string_view>

namespace Quorvel::Launcher {

class LaunchTraceId {
public:
    static constexpr const char* InstallIdKey = "LaunchTraceInstallId";

    // "<utc ms>_<12 hex digits>".
    static std::string CreateTraceId();
    // "evt_<utc ms>_<12 hex digits>".
    static std::string CreateEventId();
    // 64-bit FNV-1a over the UTF-16 code units of the path, 16 lower-case
    // hex digits.
    static std::string HashPath(std::string_view path);
    // The stored install id; on first use "anon_<32 hex digits>", stored and
    // flushed.
    static std::string GetInstallId();
};

}  // namespace Quorvel::Launcher
