/*
 * Keeps the base URL and time-out behind one mutex, so that reads and writes from different
 * threads do not race. With no URL set, each read falls back to the SDK's mainland address.
 */
#include "sdk/player_services/privacy/PrivacySettings.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/base/ServerUrl.h"
#include "sdk/core/ServiceApiAddresses.h"

namespace Quorvel::Sdk::Privacy {

namespace {
std::mutex settingsMutex;
std::optional<std::string> baseUrl;  // guarded by settingsMutex; unset: the default
int timeoutSeconds = 30;             // guarded by settingsMutex

std::string WithSlash(std::string url) {
    if (url.empty() || url.back() != '/')
        url += "/";
    return url;
}
}  // namespace

std::string PrivacySettings::BaseURL() {
    {
        // The inner scope releases the lock before the SDK's settings are asked for the default.
        std::lock_guard lock(settingsMutex);
        if (baseUrl)
            return *baseUrl;
    }
    return WithSlash(Core::ServiceApiSettings::Get().DefaultMainlandServiceApiBaseURL);
}

void PrivacySettings::SetBaseURL(const std::string& url) {
    // Checked before anything is stored, so a refused address leaves the earlier setting in force.
    if (!platform::IsAllowedServerUrl(url))
        throw std::invalid_argument("privacy base URL must be https, or http to loopback: " + url);
    std::lock_guard lock(settingsMutex);
    baseUrl = WithSlash(url);
}

void PrivacySettings::ResetBaseURL() {
    std::lock_guard lock(settingsMutex);
    baseUrl.reset();
}

int PrivacySettings::RequestTimeoutSeconds() {
    std::lock_guard lock(settingsMutex);
    return timeoutSeconds;
}

void PrivacySettings::SetRequestTimeoutSeconds(int seconds) {
    std::lock_guard lock(settingsMutex);
    // Zero and negative values become 1.
    timeoutSeconds = seconds < 1 ? 1 : seconds;
}

}  // namespace Quorvel::Sdk::Privacy
