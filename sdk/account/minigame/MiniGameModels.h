#pragma once
// The mini-game account client's records and results (its own classes; the
// account module has classes of the same simple names):
//   InnerAccessToken  {"is_register", "access_token", "refresh_token",
//                     "expires_in"}; QuickFlag is not written.
//   LoginInfoModel    the limit check's answer.
//   AccessToken, UserProfile, AccountError handed to the game.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/base/Json.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Results.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::MiniGame {

enum class VerifyLimitType : int {
    Failed = 0,
    Success = 1,
    IPAllowLimited = 2005,
    WhitelistLimited = 2006,
    InBanned = 2007,
    InFreezeTimeLimited = 2008,
};

// The token of the SDK's server the platform login gave. Main thread.
class InnerAccessToken final : public Core::IModelInnerToken {
public:
    bool NewUser = false;        // "is_register"
    std::string TokenValue;      // "access_token"
    std::string RefreshToken;    // "refresh_token"
    std::int64_t ExpiresIn = 0;  // "expires_in"
    bool QuickFlag = false;      // not written: the next limit check is a quick login

    std::string Value() const override { return TokenValue; }
    std::string RefreshValue() const override { return RefreshToken; }

    template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
    friend void to_json(J& j, const InnerAccessToken& v) {
        j = J::object();
        j["is_register"] = v.NewUser;
        j["access_token"] = v.TokenValue;
        j["refresh_token"] = v.RefreshToken;
        j["expires_in"] = v.ExpiresIn;
    }
    template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
    friend void from_json(const J& j, InnerAccessToken& v) {
        Core::ReadMember(j, "is_register", v.NewUser);
        Core::ReadMember(j, "access_token", v.TokenValue);
        Core::ReadMember(j, "refresh_token", v.RefreshToken);
        Core::ReadMember(j, "expires_in", v.ExpiresIn);
    }
};
using InnerAccessTokenPtr = std::shared_ptr<const InnerAccessToken>;

class AccessToken {
public:
    AccessToken(std::string value, std::int64_t expiresIn)
        : Value(std::move(value)), ExpiresIn(expiresIn) {}
    const std::string Value;
    const std::int64_t ExpiresIn;
};
using AccessTokenPtr = std::shared_ptr<const AccessToken>;

class UserProfile final : public Core::IModelProfile {
public:
    std::string UnionID;
    std::string OpenID;
    std::string UID;
    std::string DispalyName;  // "display_name"

    std::string UserID() const override { return UID; }
    std::string UserName() const override { return DispalyName; }
    bool IsGuest() const override { return false; }
    std::string LoginOptionName() const override { return ""; }
};
using UserProfilePtr = std::shared_ptr<const UserProfile>;

class LoginInfoModel {
public:
    int StatusCode = 0;              // "ret_code"
    std::string StatusMessage;       // "ret_message"
    std::string AccessTokenValue;    // "oauth_access_token"
    std::int64_t ExpiresIn = 0;      // "expires_in"
    std::string UnionID;             // "union_id"
    std::string OpenID;              // "open_id"
    std::string UID;                 // "user_id"
    std::string DispalyName;         // "display_name"

    // StatusCode when it is a VerifyLimitType value, else Failed.
    VerifyLimitType StatusLimit() const;
    // New objects on every read.
    UserProfilePtr Profile() const;
    AccessTokenPtr OAuth2Token() const;

    template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
    friend void from_json(const J& j, LoginInfoModel& v) {
        Core::ReadMember(j, "ret_code", v.StatusCode);
        Core::ReadMember(j, "ret_message", v.StatusMessage);
        Core::ReadMember(j, "oauth_access_token", v.AccessTokenValue);
        Core::ReadMember(j, "expires_in", v.ExpiresIn);
        Core::ReadMember(j, "union_id", v.UnionID);
        Core::ReadMember(j, "open_id", v.OpenID);
        Core::ReadMember(j, "user_id", v.UID);
        Core::ReadMember(j, "display_name", v.DispalyName);
    }
};
using LoginInfoModelPtr = std::shared_ptr<const LoginInfoModel>;

class AccountError final : public Core::ServiceError {
public:
    static constexpr int IPAllowErrorCode = 2005;
    static constexpr int WhitelistErrorCode = 2006;
    static constexpr int InBannedErrorCode = 2007;
    static constexpr int InnerTokenHasExpiredCode = 401;

    using ServiceError::ServiceError;
};
using AccountErrorPtr = std::shared_ptr<const AccountError>;

struct AccountErrorExtensions {
    // Same code, message and trace id.
    static AccountErrorPtr ToAccountError(const Core::ServiceError& error);
    // None stays none.
    static AccountErrorPtr ToAccountError(const Core::ServiceError* error);
};

}  // namespace Quorvel::Sdk::MiniGame
