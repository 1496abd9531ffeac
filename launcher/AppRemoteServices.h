#pragma once
// Where the asset system fetches package files from: the content server.
#include <string>
#include <string_view>

#include "platform/assets/RemoteServices.h"

namespace Quorvel::Launcher {

class AppRemoteServices final : public platform::assets::IRemoteServices {
public:
    // The content-server URL followed by `fileName`, percent-escaped as one
    // path segment (RFC 3986).
    std::string GetRemoteMainURL(std::string_view fileName) const override;
    // Same as the main URL: there is no second server.
    std::string GetRemoteFallbackURL(std::string_view fileName) const override;
};

}  // namespace Quorvel::Launcher
