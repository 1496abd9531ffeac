#pragma once
// The game's entry to the privacy module. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "sdk/player_services/privacy/AgreementService.h"

namespace Quorvel::Sdk::Privacy {

struct PrivacyInit {
    PrivacyInit() = default;
    PrivacyInit(std::optional<std::string> appId, std::string channel)
        : AppId(std::move(appId)), Channel(std::move(channel)) {}
    std::optional<std::string> AppId;  // null counts as ""
    std::string Channel;
};

class ZeltoPrivacy {
public:
    static constexpr const char* Version = "2.6.0";
    // The first call fixes app id and channel for the process; every call
    // makes sure the runner exists and initialises the service (once).
    static void Initialize(const PrivacyInit& init);
    // Throws std::logic_error (the invalid-operation error) before Initialize.
    static AgreementService& Agreement();
    static bool DebugLog();
    static void SetDebugLog(bool enable);
};

// The load-time hook: registers the agreement service with the module
// registry (before ZeltoInitializer::Start, so no fallback is registered).
void RegisterPrivacyModules();
// The dialog's component types (ZeltoLinkText, the two views).
void RegisterPrivacyUiTypes();

}  // namespace Quorvel::Sdk::Privacy
