#pragma once
// Writes a content folder in the asset system's content format (see the
// "Content format" section of docs/architecture.md): the version file, the
// manifest and one raw-file bundle per asset.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace devserver {

struct ContentAsset {
    std::string location;  // as the package knows it, e.g. "GameLogic.dll"
    std::string bytes;
};

struct PackedBundle {
    std::string location;
    std::string name;  // file name in the folder
    std::int64_t size = 0;
    std::string sha256;  // lower-case hex
};

// "<location with [A-Za-z0-9_-] kept, others as '_'>_<first 32 hex digits of
// the SHA-256>.bundle": a changed file gets a new name.
std::string BundleFileName(const std::string& location, const std::string& sha256Hex);

// Creates the folder when missing and (over)writes "<package>.version",
// "<package>_<version>.json" and the bundles. Throws std::runtime_error when
// a file cannot be written, std::invalid_argument for an unsafe version.
std::vector<PackedBundle> WriteContentFolder(const std::filesystem::path& folder,
                                             const std::string& package, const std::string& version,
                                             const std::vector<ContentAsset>& assets);

}  // namespace devserver
