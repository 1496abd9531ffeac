#include "launcher/AppRemoteServices.h"

#include "launcher/AppConfig.h"

namespace Quorvel::Launcher {

std::string AppRemoteServices::GetRemoteMainURL(std::string_view fileName) const {
    std::string url = AppConfig::GetContentServerUrl();
    url.append(fileName);
    return url;
}

std::string AppRemoteServices::GetRemoteFallbackURL(std::string_view fileName) const {
    return GetRemoteMainURL(fileName);
}

}  // namespace Quorvel::Launcher
