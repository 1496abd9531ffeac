#pragma once
// The hosts of the user-centre page (scheme, host and port, no path, no
// trailing "/"): the local development server (plain http on loopback) for
// DevelopLocal, the internal-test host for Internal (both targets), and the
// mainland and overseas production hosts. Settings with build defaults
// (QUORVEL_USER_CENTER_*_URL); the setters refuse, with
// std::invalid_argument, an address that is neither https nor plain http to
// the loopback (platform::IsAllowedServerUrl). Any thread.
#include <string>

#include "sdk/core/Configuration.h"

namespace Quorvel::Sdk::UserCenter {

struct UserCenterHosts {
    std::string DevelopLocal;
    std::string Internal;
    std::string Mainland;  // BaseURLMainland
    std::string Overseas;  // BaseURLOverseas

    static UserCenterHosts BuildDefaults();
    // The host of the pair: DevelopLocal, Internal whatever the target, else
    // by target.
    const std::string& For(Core::ServiceTarget target, Core::ServiceEnvironment environment) const;
};

class UserCenterSettings {
public:
    static UserCenterHosts Get();
    static void Set(UserCenterHosts hosts);
    // The development server only (the player's flag); "" keeps it.
    static void SetDevelopLocal(const std::string& url);
};

}  // namespace Quorvel::Sdk::UserCenter
