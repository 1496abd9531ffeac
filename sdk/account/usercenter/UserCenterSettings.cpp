/*
 * Keeps the process's user-centre hosts, starting from the build's values, and picks one by
 * environment and target. Readers get a copy taken under the mutex, and setters check an address
 * before they take the lock and store it.
 */
#include "sdk/account/usercenter/UserCenterSettings.h"

#include <mutex>
#include <stdexcept>

#include "platform/base/ServerUrl.h"

#ifndef QUORVEL_USER_CENTER_DEVELOP_LOCAL_URL
#define QUORVEL_USER_CENTER_DEVELOP_LOCAL_URL "http://127.0.0.1"
#endif
#ifndef QUORVEL_USER_CENTER_INTERNAL_URL
#define QUORVEL_USER_CENTER_INTERNAL_URL "https://user-center.internal.quorvel.example"
#endif
#ifndef QUORVEL_USER_CENTER_MAINLAND_URL
#define QUORVEL_USER_CENTER_MAINLAND_URL "https://user-center.mainland.quorvel.example"
#endif
#ifndef QUORVEL_USER_CENTER_OVERSEAS_URL
#define QUORVEL_USER_CENTER_OVERSEAS_URL "https://user-center.overseas.quorvel.example"
#endif

namespace Quorvel::Sdk::UserCenter {
namespace {

struct State {
    std::mutex mutex;  // guards hosts (any thread)
    UserCenterHosts hosts = UserCenterHosts::BuildDefaults();
};

// A function-local static is built on first use, so other static initialisers may call in at any
// time.
State& Settings() {
    static State state;
    return state;
}

// An empty address passes, so Set can store one; SetDevelopLocal has to filter it out itself.
void Check(const std::string& url) {
    if (!url.empty() && !platform::IsAllowedServerUrl(url))
        throw std::invalid_argument("user centre host refused (https, or http to the loopback): " + url);
}

}  // namespace

UserCenterHosts UserCenterHosts::BuildDefaults() {
    return UserCenterHosts{QUORVEL_USER_CENTER_DEVELOP_LOCAL_URL, QUORVEL_USER_CENTER_INTERNAL_URL,
                           QUORVEL_USER_CENTER_MAINLAND_URL, QUORVEL_USER_CENTER_OVERSEAS_URL};
}

const std::string& UserCenterHosts::For(Core::ServiceTarget target,
                                        Core::ServiceEnvironment environment) const {
    // The environment decides before the target. The reference points into this object and must
    // not outlive it.
    if (environment == Core::ServiceEnvironment::DevelopLocal)
        return DevelopLocal;
    if (environment == Core::ServiceEnvironment::Internal)
        return Internal;
    return target == Core::ServiceTarget::Mainland ? Mainland : Overseas;
}

UserCenterHosts UserCenterSettings::Get() {
    auto& state = Settings();
    std::lock_guard lock(state.mutex);
    return state.hosts;
}

void UserCenterSettings::Set(UserCenterHosts hosts) {
    // All four are checked before anything is stored, so one refused address leaves the current
    // hosts unchanged.
    for (const auto* url : {&hosts.DevelopLocal, &hosts.Internal, &hosts.Mainland, &hosts.Overseas})
        Check(*url);
    auto& state = Settings();
    std::lock_guard lock(state.mutex);
    state.hosts = std::move(hosts);
}

void UserCenterSettings::SetDevelopLocal(const std::string& url) {
    // Without this return, "" would pass Check and overwrite the stored host.
    if (url.empty())
        return;
    Check(url);
    auto& state = Settings();
    std::lock_guard lock(state.mutex);
    state.hosts.DevelopLocal = url;
}

}  // namespace Quorvel::Sdk::UserCenter
