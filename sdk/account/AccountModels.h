#pragma once
// The response models of the account requests. Decoding is opt-in: only
// the listed members are read, a missing or null member keeps its initial
// value, a member of the wrong type fails the decode. Integers are 32-bit
// but for the 64-bit ones marked; times are Unix seconds. Computed
// properties give a new object on every read.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/Json.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/UserProfile.h"
#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Account {

// The answer of the login, register and forced-bind requests.
class LoginResult {
public:
    bool IsNeedBind = false;     // "bind_account": bind the account first
    std::string BindCode;        // "bind_account_code": for the forced binding
    bool NewUser = false;        // "is_register"
    std::string TokenValue;      // "access_token"
    std::string RefreshToken;    // "refresh_token"
    std::int64_t ExpiresIn = 0;  // "expires_in"

    // A new token of the three values; null when TokenValue is empty.
    InnerTokenPtr Token() const;
};

// The result of "/native/verify_limits".
enum class VerifyLimitType : int {
    Failed = 0,
    Success = 1,
    AllowFailed = 1000,
    AccountInCooldownFailed = 2002,
    RealnameVerifyFailed = 2003,
    AccountBannedFailed = 2004,
};
// The enumerator's name; another value as its number.
std::string ToString(VerifyLimitType type);

// The answer of "/native/verify_limits", members in wire order.
class LoginLimitStatus {
public:
    int StatusCode = 0;                            // "ret_code"
    std::string RetMessage;                        // "ret_message"
    std::string AccessTokenValue;                  // "oauth_access_token"
    std::int64_t ExpiresIn = 0;                    // "expires_in"
    std::string ID;                                // "user_id"
    std::string DispalyName;                       // "display_name"
    std::string PictureURL;                        // "picture_url"
    std::string StatusMessage;                     // "status_message"
    bool IsGuest = false;                          // "guest"
    std::shared_ptr<UserPrivateInfo> PrivateInfo;  // "private_info"
    bool DeleteFlag = false;                       // "delete_flag"
    std::int64_t Deadline = 0;                     // "deadline"
    std::int64_t UnblockedAt = 0;                  // "unblocked_at"
    std::string Account;                           // "account"
    std::string CorrelatedName;                    // "correlated_name"
    bool Mainland = false;                         // "mainland"
    int nppaStatus = 0;                            // "nppa_status"
    bool IsAdult = false;                          // "adult"
    std::int64_t RemainTime = 0;                   // "remain_time"

    // StatusCode when it is a VerifyLimitType value, else Failed.
    VerifyLimitType Status() const;
    // Null when AccessTokenValue is empty.
    AccessTokenPtr OAuth2Token() const;
    // A new profile of the user's members (login category -1), sharing
    // PrivateInfo.
    UserProfilePtr Profile() const;
};

// One provider binding of the account.
class BindStatusItem {
public:
    std::string ID;        // "id": sent back to unbind
    int Category = 0;      // "category": the provider's AccountProviders value
    bool IsBind = false;   // "bind"
    std::string NickName;  // "nickname"

    // Category when it is an AccountProviders value, else Unknown.
    AccountProviders Type() const;
};

// The answer of "/account/oauth".
class BindInfo {
public:
    std::vector<BindStatusItem> Items;  // "oauth_items"; never null

    // IsBind of the first item of that category; false without one.
    bool Bounded(int bindingType) const;
    // The category of the first item; -1 for an empty list.
    int FirstBind() const;
};

// The answer of "/pc/permanently_delete".
class DeleteAccountResult {
public:
    std::int64_t DeadLineTime = 0;  // "deadline": end of the cooling-off
};

class UrlModel {
public:
    std::string Url;  // "url"
};

// The answer of "/app/account_agreement_info".
class AccountAgreementModel {
public:
    int Version = 0;                 // "login_version"
    std::string TermsUseURL;         // "used_url"
    std::string PrivacyProtocolURL;  // "secret_url"
    std::string ChildProtocolURL;    // "child_url"
};

// What the Android side's one-click module returns.
class MoblieCarrierAuthResult {
public:
    // The module's result codes.
    struct Code {
        static constexpr const char* AuthSuccess = "600000";
        static constexpr const char* ShowLoginPageSuccess = "600001";
        static constexpr const char* ShowLoginPageFail = "600002";
        static constexpr const char* UnknownMoblieCarrierInfo = "600004";
        static constexpr const char* UnknownCarrierSimCard = "600007";
        static constexpr const char* NotEnableCarrierNetwork = "600008";
        static constexpr const char* UnknownMoblieCarrier = "600009";
        static constexpr const char* AuthFail = "600011";
        static constexpr const char* UICancelLoginPage = "700000";
        static constexpr const char* UIClickSwitchOtherLogin = "700001";
        static constexpr const char* UIClickLoginButton = "700002";
        static constexpr const char* UIClickPrivacyCheckbox = "700003";
        static constexpr const char* UIClickPrivacyText = "700004";
        static constexpr const char* UIClickLoginButtonWithShowAlert = "700006";
        static constexpr const char* UIClosePrivacyAlert = "700007";
        static constexpr const char* UIClickPrivacyAlertAgreeButton = "700008";
        static constexpr const char* UIClickPrivacyAlertContentText = "700009";
        static constexpr const char* UIClickLoginPageCloseButton = "700010";
        static constexpr const char* UICancelLoginPage2 = "700011";
        static constexpr const char* UILoginPageClosed = "700020";
    };

    std::string ResultCode;              // "code"
    std::string ResultMsg = "未知错误";  // "msg"
    std::string Token;                   // "token"
    // Every other key of the JSON.
    platform::OrderedJson ExtraData = platform::OrderedJson::object();
};

using LoginResultPtr = std::shared_ptr<const LoginResult>;
using LoginLimitStatusPtr = std::shared_ptr<const LoginLimitStatus>;
using BindInfoPtr = std::shared_ptr<const BindInfo>;
using DeleteAccountResultPtr = std::shared_ptr<const DeleteAccountResult>;
using UrlModelPtr = std::shared_ptr<const UrlModel>;
using AccountAgreementModelPtr = std::shared_ptr<const AccountAgreementModel>;

// Readers (and writers where a model is stored or logged).
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, LoginResult& v) {
    Core::ReadMember(j, "bind_account", v.IsNeedBind);
    Core::ReadMember(j, "bind_account_code", v.BindCode);
    Core::ReadMember(j, "is_register", v.NewUser);
    Core::ReadMember(j, "access_token", v.TokenValue);
    Core::ReadMember(j, "refresh_token", v.RefreshToken);
    Core::ReadMember(j, "expires_in", v.ExpiresIn);
}

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const LoginLimitStatus& v) {
    j = J::object();
    j["ret_code"] = v.StatusCode;
    j["ret_message"] = v.RetMessage;
    j["oauth_access_token"] = v.AccessTokenValue;
    j["expires_in"] = v.ExpiresIn;
    j["user_id"] = v.ID;
    j["display_name"] = v.DispalyName;
    j["picture_url"] = v.PictureURL;
    j["status_message"] = v.StatusMessage;
    j["guest"] = v.IsGuest;
    j["private_info"] = v.PrivateInfo;
    j["delete_flag"] = v.DeleteFlag;
    j["deadline"] = v.Deadline;
    j["unblocked_at"] = v.UnblockedAt;
    j["account"] = v.Account;
    j["correlated_name"] = v.CorrelatedName;
    j["mainland"] = v.Mainland;
    j["nppa_status"] = v.nppaStatus;
    j["adult"] = v.IsAdult;
    j["remain_time"] = v.RemainTime;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, LoginLimitStatus& v) {
    Core::ReadMember(j, "ret_code", v.StatusCode);
    Core::ReadMember(j, "ret_message", v.RetMessage);
    Core::ReadMember(j, "oauth_access_token", v.AccessTokenValue);
    Core::ReadMember(j, "expires_in", v.ExpiresIn);
    Core::ReadMember(j, "user_id", v.ID);
    Core::ReadMember(j, "display_name", v.DispalyName);
    Core::ReadMember(j, "picture_url", v.PictureURL);
    Core::ReadMember(j, "status_message", v.StatusMessage);
    Core::ReadMember(j, "guest", v.IsGuest);
    Core::ReadMember(j, "private_info", v.PrivateInfo);
    Core::ReadMember(j, "delete_flag", v.DeleteFlag);
    Core::ReadMember(j, "deadline", v.Deadline);
    Core::ReadMember(j, "unblocked_at", v.UnblockedAt);
    Core::ReadMember(j, "account", v.Account);
    Core::ReadMember(j, "correlated_name", v.CorrelatedName);
    Core::ReadMember(j, "mainland", v.Mainland);
    Core::ReadMember(j, "nppa_status", v.nppaStatus);
    Core::ReadMember(j, "adult", v.IsAdult);
    Core::ReadMember(j, "remain_time", v.RemainTime);
}

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, BindStatusItem& v) {
    Core::ReadMember(j, "id", v.ID);
    Core::ReadMember(j, "category", v.Category);
    Core::ReadMember(j, "bind", v.IsBind);
    Core::ReadMember(j, "nickname", v.NickName);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, BindInfo& v) {
    Core::ReadMember(j, "oauth_items", v.Items);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, DeleteAccountResult& v) {
    Core::ReadMember(j, "deadline", v.DeadLineTime);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, UrlModel& v) {
    Core::ReadMember(j, "url", v.Url);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, AccountAgreementModel& v) {
    Core::ReadMember(j, "login_version", v.Version);
    Core::ReadMember(j, "used_url", v.TermsUseURL);
    Core::ReadMember(j, "secret_url", v.PrivacyProtocolURL);
    Core::ReadMember(j, "child_url", v.ChildProtocolURL);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, MoblieCarrierAuthResult& v) {
    Core::ReadMember(j, "code", v.ResultCode);
    Core::ReadMember(j, "msg", v.ResultMsg);
    Core::ReadMember(j, "token", v.Token);
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "code" && it.key() != "msg" && it.key() != "token")
            v.ExtraData[it.key()] = *it;
    }
}

}  // namespace Quorvel::Sdk::Account
