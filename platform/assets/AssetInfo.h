#pragma once
// The result of looking a location up in the active manifest.
#include <cstdint>
#include <string>

namespace platform::assets {

class AssetInfo {
public:
    AssetInfo() = default;  // invalid
    static AssetInfo Invalid(std::string location, std::string error);
    static AssetInfo Of(std::string location, std::string bundleName, std::int64_t bundleSize,
                        std::string bundleSha256);

    // True when the location names no asset of the manifest (or there is no
    // manifest yet); Error() says why.
    bool IsInvalid() const { return invalid_; }
    const std::string& Error() const { return error_; }
    const std::string& Location() const { return location_; }
    const std::string& BundleName() const { return bundleName_; }
    std::int64_t BundleSize() const { return bundleSize_; }
    const std::string& BundleSha256() const { return bundleSha256_; }  // lower-case hex

private:
    bool invalid_ = true;
    std::string error_ = "Asset info is empty";
    std::string location_;
    std::string bundleName_;
    std::int64_t bundleSize_ = 0;
    std::string bundleSha256_;
};

}  // namespace platform::assets
