#pragma once
// Where the asset system fetches package files from: the content server.
#include <string>
#include <string_view>

namespace Quorvel::Launcher {

class AppRemoteServices {
public:
    // The content-server URL followed by `fileName`.
    std::string GetRemoteMainURL(std::string_view fileName) const;
    // Same as the main URL: there is no second server.
    std::string GetRemoteFallbackURL(std::string_view fileName) const;
};

}  // namespace Quorvel::Launcher
