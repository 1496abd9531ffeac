#include "launcher/AppRemoteServices.h"

#include "launcher/AppConfig.h"
#include "platform/base/Text.h"

namespace Quorvel::Launcher {

std::string AppRemoteServices::GetRemoteMainURL(std::string_view fileName) const {
    // Bundle and version names come from the server: "#", "?" or a space
    // must not change which file is asked for.
    return AppConfig::GetContentServerUrl() + platform::EscapeDataString(fileName);
}

std::string AppRemoteServices::GetRemoteFallbackURL(std::string_view fileName) const {
    return GetRemoteMainURL(fileName);
}

}  // namespace Quorvel::Launcher
