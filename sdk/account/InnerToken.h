#pragma once
// The account's access and refresh token (the core's IModelInnerToken) and
// a login record: one account's last token and profile.
//
// JSON: {"access_token", "refresh_token", "expires_in"} (opt-in members);
// a record is {"token", "profile"}.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/base/Json.h"
#include "sdk/account/UserProfile.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

// Immutable but for the two claim caches, which are guarded (any thread).
class InnerToken final : public Core::IModelInnerToken {
public:
    InnerToken() = default;
    InnerToken(std::string value, std::string refreshToken, std::int64_t expiresIn)
        : value_(std::move(value)), refreshToken_(std::move(refreshToken)), expiresIn_(expiresIn) {}
    // Copies the token; the copy reads its claims anew.
    InnerToken(const InnerToken& other)
        : value_(other.value_), refreshToken_(other.refreshToken_), expiresIn_(other.expiresIn_) {}
    InnerToken& operator=(const InnerToken&) = delete;

    // The access token, a JWT; sent as "Bearer " + value.
    std::string Value() const override { return value_; }
    std::string RefreshValue() const override { return refreshToken_; }
    const std::string& RefreshToken() const { return refreshToken_; }
    std::int64_t ExpiresIn() const { return expiresIn_; }

    // The JWT's "sub", read on the first call and kept ("" kept too).
    std::string Sub() const;
    // The JWT's "login_category" (-1 when absent), read on every call and
    // kept as the last category read.
    int Category() const;
    // The last category Category() read; nothing before the first read.
    std::optional<int> LastCategory() const;

    template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
    friend void to_json(J& j, const InnerToken& v) {
        j = J::object();
        j["access_token"] = v.value_;
        j["refresh_token"] = v.refreshToken_;
        j["expires_in"] = v.expiresIn_;
    }
    template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
    friend void from_json(const J& j, InnerToken& v) {
        Core::ReadMember(j, "access_token", v.value_);
        Core::ReadMember(j, "refresh_token", v.refreshToken_);
        Core::ReadMember(j, "expires_in", v.expiresIn_);
        std::lock_guard lock(v.mutex_);
        v.sub_.reset();
        v.category_.reset();
    }

private:
    std::string value_;
    std::string refreshToken_;
    std::int64_t expiresIn_ = 0;

    mutable std::mutex mutex_;                // guards the caches (any thread)
    mutable std::optional<std::string> sub_;  // "sub" once read
    mutable std::optional<int> category_;     // the last "login_category" read
};

using InnerTokenPtr = std::shared_ptr<const InnerToken>;

class LoginRecord {
public:
    LoginRecord() = default;
    LoginRecord(InnerTokenPtr token, UserProfilePtr profile)
        : Token(std::move(token)), Profile(std::move(profile)) {}

    InnerTokenPtr Token;     // "token"
    UserProfilePtr Profile;  // "profile"

    // The token's subject; "" without a token.
    std::string Sub() const { return Token ? Token->Sub() : ""; }
    // The profile's ID; "" without a profile.
    std::string UId() const { return Profile ? Profile->ID : ""; }
    bool IsGuest() const { return Profile && Profile->IsGuest(); }
};

using LoginRecordPtr = std::shared_ptr<LoginRecord>;

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const LoginRecord& v) {
    j = J::object();
    j["token"] = v.Token;
    j["profile"] = v.Profile;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, LoginRecord& v) {
    Core::ReadMember(j, "token", v.Token);
    Core::ReadMember(j, "profile", v.Profile);
}

}  // namespace Quorvel::Sdk::Account
