#pragma once
// The game's configuration object and the server configuration record.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Core {

enum class ServiceTarget : int { Mainland = 0, Overseas = 1 };
enum class ServiceEnvironment : int {
    Release = 0,
    Internal = 1,
    Invitation = 2,
    Preview = 3,
    DevelopLocal = -99
};

// "Mainland", "Overseas"; another value as its decimal text.
std::string ToString(ServiceTarget target);
// "Release", "Internal", "Invitation", "Preview", "DevelopLocal"; another value as its decimal
// text.
std::string ToString(ServiceEnvironment environment);

// An extra configuration of the game, one per name.
class IExtraConfig {
public:
    virtual ~IExtraConfig() = default;
    virtual std::string Name() const = 0;
    // Same name (exact, case-sensitive).
    virtual bool Equals(const IExtraConfig* other) const {
        return other && other->Name() == Name();
    }
};

// Built by the game and handed to ZeltoInitializer::Start, which keeps the
// object itself: later changes of its fields are seen by every reader. The
// game changes it on the main thread only.
class ZeltoConfiguration {
public:
    ZeltoConfiguration(std::string appId, ServiceTarget target)
        : AppID(std::move(appId)), Target(target) {}

    // Removes the first entry of the same name, then appends `config`.
    void AddExtraConfig(std::shared_ptr<IExtraConfig> config);

    std::string AppID;
    ServiceTarget Target;
    ServiceEnvironment Environment = ServiceEnvironment::Release;
    std::string TempTermsOfUseURL;
    std::string TempPrivacyProtocolURL;
    std::string TempChildProtocolURL;
    std::string Channel;
    std::vector<std::shared_ptr<IExtraConfig>> ExtraConfigs;
};

struct AppAuthItem {
    int Category = 0;                 // "category": a login-option id
    bool Enable = false;              // "enable"
    bool EnableMiniGameSync = false;  // "minigame_union_enable"
};

struct AppPayItem {
    int Category = 0;     // "category": a payment-option id
    bool Enable = false;  // "enable"
};

// The server configuration. A null or missing member keeps its default.
struct AppServerConfig {
    bool EnableNPPA = false;             // "nppa_enable"
    bool EnablePrivacyProfile = false;   // "provide_user_info_enable"
    std::vector<AppAuthItem> AuthItems;  // "app_auth_item"
    std::vector<AppPayItem> PayItems;    // "app_pay_item"
};

// Stored and posted configurations are shared and never changed.
using AppServerConfigPtr = std::shared_ptr<const AppServerConfig>;

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const AppAuthItem& v) {
    j = J{{"category", v.Category},
          {"enable", v.Enable},
          {"minigame_union_enable", v.EnableMiniGameSync}};
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, AppAuthItem& v) {
    ReadMember(j, "category", v.Category);
    ReadMember(j, "enable", v.Enable);
    ReadMember(j, "minigame_union_enable", v.EnableMiniGameSync);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const AppPayItem& v) {
    j = J{{"category", v.Category}, {"enable", v.Enable}};
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, AppPayItem& v) {
    ReadMember(j, "category", v.Category);
    ReadMember(j, "enable", v.Enable);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const AppServerConfig& v) {
    j = J::object();
    j["nppa_enable"] = v.EnableNPPA;
    j["provide_user_info_enable"] = v.EnablePrivacyProfile;
    j["app_auth_item"] = v.AuthItems;
    j["app_pay_item"] = v.PayItems;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, AppServerConfig& v) {
    ReadMember(j, "nppa_enable", v.EnableNPPA);
    ReadMember(j, "provide_user_info_enable", v.EnablePrivacyProfile);
    ReadMember(j, "app_auth_item", v.AuthItems);
    ReadMember(j, "app_pay_item", v.PayItems);
}

}  // namespace Quorvel::Sdk::Core
