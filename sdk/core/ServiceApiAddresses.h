#pragma once
// The SDK API gateways: the base URL of every service target x environment
// pair. The addresses are settings with build defaults (scheme, host and
// port, no path, no trailing "/"): production and test gateways are https,
// the local development servers plain http on loopback. Any thread.
#include <string>

#include "sdk/core/Configuration.h"

namespace Quorvel::Sdk::Core {

struct ServiceApiAddresses {
    std::string DefaultMainlandServiceApiBaseURL;  // mainland Release
    std::string BackupMainlandServiceApiBaseURL;   // mainland Release after the switch
    std::string DefaultOverseasServiceApiBaseURL;  // overseas Release
    std::string InternalServiceApiBaseURL;         // Internal, both targets
    std::string MainlandInvitationServiceApiBaseURL;
    std::string OverseasInvitationServiceApiBaseURL;
    std::string MainlandPreviewServiceApiBaseURL;  // overseas has no Preview
    std::string MainlandDevelopLocalServiceApiBaseURL;
    std::string OverseasDevelopLocalServiceApiBaseURL;

    // The build's addresses.
    static ServiceApiAddresses BuildDefaults();

    // The base URL of the pair; "" for overseas Preview and for values
    // outside the table. `useBackup` selects the mainland Release backup.
    std::string BaseURL(ServiceTarget target, ServiceEnvironment environment, bool useBackup) const;
};

// The process's addresses: the build defaults until set (the player sets
// the development servers from its flags). The setters refuse, with
// std::invalid_argument, an address that is neither https nor plain http to
// the loopback (platform::IsAllowedServerUrl); "" is no address. Any thread.
class ServiceApiSettings {
public:
    static ServiceApiAddresses Get();
    // Get().BaseURL(...), without copying the table.
    static std::string BaseURL(ServiceTarget target, ServiceEnvironment environment,
                               bool useBackup);
    static void Set(ServiceApiAddresses addresses);
    // Both DevelopLocal addresses; an empty text keeps that one.
    static void SetDevelopLocal(const std::string& mainland, const std::string& overseas);
};

}  // namespace Quorvel::Sdk::Core
