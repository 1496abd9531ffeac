#pragma once
// The package manifest: which bundles a package version has and which
// assets each holds. Parsed from "<package>_<version>.json" (see the
// "Content format" section of docs/architecture.md).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::assets {

// A name that may become one path component under a cache root: not empty,
// not "." or "..", no "/", "\\", NUL or other control characters, and not
// containing "..".
bool IsSafeFileName(std::string_view name);

struct BundleInfo {
    std::string name;  // file name on the server and in the cache (safe)
    std::int64_t size = 0;
    std::string sha256;               // 64 lower-case hex digits
    std::vector<std::string> assets;  // locations; a raw-file bundle holds one
};

class PackageManifest {
public:
    // Parses and validates the manifest text. On failure returns nullopt and
    // sets `error`.
    static std::optional<PackageManifest> Parse(std::string_view text, std::string_view packageName,
                                                std::string_view packageVersion,
                                                std::string& error);

    const std::string& PackageName() const { return packageName_; }
    const std::string& PackageVersion() const { return packageVersion_; }
    const std::vector<BundleInfo>& Bundles() const { return bundles_; }
    // The bundle that holds `location`, or null.
    const BundleInfo* FindBundleOfAsset(std::string_view location) const;

private:
    std::string packageName_;
    std::string packageVersion_;
    std::vector<BundleInfo> bundles_;
    std::map<std::string, std::size_t, std::less<>> assetToBundle_;
};

// File names of the content format.
std::string VersionFileName(std::string_view packageName);  // "<package>.version"
std::string ManifestFileName(std::string_view packageName,
                             std::string_view version);  // "<package>_<version>.json"

}  // namespace platform::assets
