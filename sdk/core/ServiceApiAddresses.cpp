/*
 * Keeps one table of gateway addresses for the process and picks the base URL for a target and
 * environment. The table starts from the build's macros on first use and is then read and changed
 * only under one mutex. Readers receive copies, so nothing refers to the table once the lock is
 * released. Setters check the addresses before they take the lock, and a refused address leaves
 * the table as it was.
 */
#include "sdk/core/ServiceApiAddresses.h"

#include <mutex>
#include <stdexcept>

#include "platform/base/ServerUrl.h"

namespace Quorvel::Sdk::Core {
namespace {

// Build defaults; a build for other servers defines these.
#ifndef QUORVEL_SDK_MAINLAND_RELEASE_URL
#define QUORVEL_SDK_MAINLAND_RELEASE_URL "https://sdk-api.mainland.quorvel.example"
#endif
#ifndef QUORVEL_SDK_MAINLAND_BACKUP_URL
#define QUORVEL_SDK_MAINLAND_BACKUP_URL "https://sdk-api-backup.mainland.quorvel.example"
#endif
#ifndef QUORVEL_SDK_OVERSEAS_RELEASE_URL
#define QUORVEL_SDK_OVERSEAS_RELEASE_URL "https://sdk-api.overseas.quorvel.example"
#endif
#ifndef QUORVEL_SDK_INTERNAL_URL
// One address serves both targets, unlike the paired entries around it.
#define QUORVEL_SDK_INTERNAL_URL "https://sdk-api.internal.quorvel.example"
#endif
#ifndef QUORVEL_SDK_MAINLAND_INVITATION_URL
#define QUORVEL_SDK_MAINLAND_INVITATION_URL "https://sdk-api-sandbox.mainland.quorvel.example"
#endif
#ifndef QUORVEL_SDK_OVERSEAS_INVITATION_URL
#define QUORVEL_SDK_OVERSEAS_INVITATION_URL "https://sdk-api-sandbox.overseas.quorvel.example"
#endif
#ifndef QUORVEL_SDK_MAINLAND_PREVIEW_URL
#define QUORVEL_SDK_MAINLAND_PREVIEW_URL "https://sdk-api-preview.mainland.quorvel.example"
#endif
#ifndef QUORVEL_SDK_MAINLAND_DEVELOP_URL
// The address check runs in the setters. A value defined at build time enters the table as it is.
#define QUORVEL_SDK_MAINLAND_DEVELOP_URL "http://127.0.0.1"
#endif
#ifndef QUORVEL_SDK_OVERSEAS_DEVELOP_URL
#define QUORVEL_SDK_OVERSEAS_DEVELOP_URL "http://127.0.0.1:8004"
#endif

// A function-local static is built on first call, even when that call comes from another file's
// static initialisation.
std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference is valid only while the caller holds the mutex. Copy out what is needed before
// releasing it.
ServiceApiAddresses& Settings() {  // guarded by SettingsMutex()
    static ServiceApiAddresses addresses = ServiceApiAddresses::BuildDefaults();
    return addresses;
}

// Every gateway follows the one rule for server addresses; "" is no address.
void CheckAddress(const std::string& address) {
    // An empty entry passes, and BaseURL then returns "" for the pairs that use it.
    if (!address.empty() && !platform::IsAllowedServerUrl(address)) {
        throw std::invalid_argument("SDK gateway address \"" + address +
                                    "\" is not https (plain http only to the loopback)");
    }
}

}  // namespace

ServiceApiAddresses ServiceApiAddresses::BuildDefaults() {
    // The values are matched to the fields by position. All are texts, so a wrong order would
    // still compile and swap gateways; keep it equal to the declaration order in the struct.
    return {QUORVEL_SDK_MAINLAND_RELEASE_URL,    QUORVEL_SDK_MAINLAND_BACKUP_URL,
            QUORVEL_SDK_OVERSEAS_RELEASE_URL,    QUORVEL_SDK_INTERNAL_URL,
            QUORVEL_SDK_MAINLAND_INVITATION_URL, QUORVEL_SDK_OVERSEAS_INVITATION_URL,
            QUORVEL_SDK_MAINLAND_PREVIEW_URL,    QUORVEL_SDK_MAINLAND_DEVELOP_URL,
            QUORVEL_SDK_OVERSEAS_DEVELOP_URL};
}

std::string ServiceApiAddresses::BaseURL(ServiceTarget target, ServiceEnvironment environment,
                                         bool useBackup) const {
    const bool mainland = target == ServiceTarget::Mainland;
    // An enum can hold a value outside its names through a cast, and such a target must not fall
    // through to the overseas addresses.
    if (!mainland && target != ServiceTarget::Overseas)
        return "";
    // There is no default case, so a new environment gives "" until it has a case here. useBackup
    // matters only for mainland Release.
    switch (environment) {
        case ServiceEnvironment::Release:
            if (!mainland)
                return DefaultOverseasServiceApiBaseURL;
            return useBackup ? BackupMainlandServiceApiBaseURL : DefaultMainlandServiceApiBaseURL;
        case ServiceEnvironment::Internal:
            return InternalServiceApiBaseURL;
        case ServiceEnvironment::Invitation:
            return mainland ? MainlandInvitationServiceApiBaseURL
                            : OverseasInvitationServiceApiBaseURL;
        case ServiceEnvironment::Preview:
            return mainland ? MainlandPreviewServiceApiBaseURL : "";
        case ServiceEnvironment::DevelopLocal:
            return mainland ? MainlandDevelopLocalServiceApiBaseURL
                            : OverseasDevelopLocalServiceApiBaseURL;
    }
    return "";
}

// The copy is made before the lock is released, so a later Set does not change what the caller
// holds.
ServiceApiAddresses ServiceApiSettings::Get() {
    std::lock_guard lock(SettingsMutex());
    return Settings();
}

std::string ServiceApiSettings::BaseURL(ServiceTarget target, ServiceEnvironment environment,
                                        bool useBackup) {
    std::lock_guard lock(SettingsMutex());
    return Settings().BaseURL(target, environment, useBackup);
}

void ServiceApiSettings::Set(ServiceApiAddresses addresses) {
    // The whole table is checked before any of it is stored. A new address field must be added to
    // this list, or it would be stored unchecked.
    for (const std::string* address :
         {&addresses.DefaultMainlandServiceApiBaseURL, &addresses.BackupMainlandServiceApiBaseURL,
          &addresses.DefaultOverseasServiceApiBaseURL, &addresses.InternalServiceApiBaseURL,
          &addresses.MainlandInvitationServiceApiBaseURL,
          &addresses.OverseasInvitationServiceApiBaseURL,
          &addresses.MainlandPreviewServiceApiBaseURL,
          &addresses.MainlandDevelopLocalServiceApiBaseURL,
          &addresses.OverseasDevelopLocalServiceApiBaseURL}) {
        CheckAddress(*address);
    }
    std::lock_guard lock(SettingsMutex());
    Settings() = std::move(addresses);
}

// Both addresses are checked before either is stored, so a bad overseas address does not leave a
// new mainland one behind. An address cannot be cleared here, since empty means keep; that takes
// Set.
void ServiceApiSettings::SetDevelopLocal(const std::string& mainland, const std::string& overseas) {
    CheckAddress(mainland);
    CheckAddress(overseas);
    std::lock_guard lock(SettingsMutex());
    if (!mainland.empty())
        Settings().MainlandDevelopLocalServiceApiBaseURL = mainland;
    if (!overseas.empty())
        Settings().OverseasDevelopLocalServiceApiBaseURL = overseas;
}

}  // namespace Quorvel::Sdk::Core
