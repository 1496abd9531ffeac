#pragma once
// The interpreter's registration of supplementary metadata for modules that
// were compiled ahead of time. Thread-safe (one lock).
//
// Metadata file format (little-endian):
//   bytes 0-3  magic "QVAM"
//   bytes 4-5  format version, 1
//   bytes 6-7  length n of the module name (1..1024)
//   n bytes    module name, UTF-8 (e.g. "mscorlib.dll")
//   rest       payload (kept, not interpreted)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::modules {

enum class HomologousImageMode : int { Consistent = 0, SuperSet = 1 };

enum class LoadImageErrorCode : int {
    OK = 0,
    EMPTY_DATA = 1,
    INVALID_HEADER = 2,
    UNSUPPORTED_VERSION = 3,
    INVALID_MODE = 4,
    AOT_ASSEMBLY_DUPLICATE = 5,
};
// The code's name, e.g. "OK", "AOT_ASSEMBLY_DUPLICATE"; "UNKNOWN" otherwise.
const char* ToString(LoadImageErrorCode code);

class RuntimeApi {
public:
    static LoadImageErrorCode LoadMetadataForAOTAssembly(std::string_view bytes,
                                                         HomologousImageMode mode);
    static bool IsMetadataRegistered(std::string_view moduleName);
    static std::vector<std::string> RegisteredModules();  // in registration order
};

class MetadataFile {
public:
    static constexpr std::uint16_t FormatVersion = 1;
    static constexpr std::size_t MaxNameLength = 1024;
    // The bytes of a metadata file for `moduleName` carrying `payload`.
    // Throws std::invalid_argument for an empty or too long name.
    static std::string Write(std::string_view moduleName, std::string_view payload = {},
                             std::uint16_t version = FormatVersion);
};

}  // namespace platform::modules
