/*
 * Both factories start from the default object, which is invalid: Invalid keeps that flag and
 * replaces the location and reason, while Of clears the flag and the default error text before
 * filling in the bundle fields.
 */
#include "platform/assets/AssetInfo.h"

namespace platform::assets {

AssetInfo AssetInfo::Invalid(std::string location, std::string error) {
    AssetInfo info;
    info.location_ = std::move(location);
    info.error_ = std::move(error);
    return info;
}

AssetInfo AssetInfo::Of(std::string location, std::string bundleName, std::int64_t bundleSize,
                        std::string bundleSha256) {
    AssetInfo info;
    info.invalid_ = false;
    info.error_.clear();
    info.location_ = std::move(location);
    info.bundleName_ = std::move(bundleName);
    info.bundleSize_ = bundleSize;
    info.bundleSha256_ = std::move(bundleSha256);
    return info;
}

}  // namespace platform::assets
