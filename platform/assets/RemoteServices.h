#pragma once
// Where a cache file system fetches package files from.
#include <string>
#include <string_view>

namespace platform::assets {

class IRemoteServices {
public:
    virtual ~IRemoteServices() = default;
    // URL of `fileName` on the main server.
    virtual std::string GetRemoteMainURL(std::string_view fileName) const = 0;
    // URL of `fileName` on the fallback server (tried after a failed main try).
    virtual std::string GetRemoteFallbackURL(std::string_view fileName) const = 0;
};

}  // namespace platform::assets
