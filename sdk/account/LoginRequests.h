#pragma once
// The login and register requests: POST, flags A D, answer LoginResult.
// Passwords are kept and sent only as the lower-case hex MD5 of the text
// (the empty text too), made in the constructor.
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/AccountRequestBase.h"

namespace Quorvel::Sdk::Account {

using LoginRequest = detail::AccountRequest<LoginResultPtr>;

// v1 /account/login_by_password: account, password (MD5).
class PostLoginWithPasswordRequest final : public LoginRequest {
public:
    PostLoginWithPasswordRequest(std::string account, const std::string& password);
    const std::string Account;
    const std::string Password;  // the MD5 hex

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v1 /account/login_by_chk_code: account, chk_code.
class PostLoginWithCodeRequest final : public LoginRequest {
public:
    PostLoginWithCodeRequest(std::string account, std::string code);
    const std::string Account;
    const std::string Code;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v1 /account/signup: account, password (MD5), chk_code.
class PostRegisterAccountRequest final : public LoginRequest {
public:
    PostRegisterAccountRequest(std::string account, const std::string& password, std::string code);
    const std::string Account;
    const std::string Password;  // the MD5 hex
    const std::string Code;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_apple_id: user, authorization_code, identity_token,
// correlated_name.
class PostLoginWithAppleRequest final : public LoginRequest {
public:
    PostLoginWithAppleRequest(std::string user, std::string authCode, std::string identityToken,
                              std::string nickName);
    const std::string User;
    const std::string AuthCode;
    const std::string IdentityToken;
    const std::string NickName;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_douyin: code.
class PostLoginWithDouyinRequest final : public LoginRequest {
public:
    explicit PostLoginWithDouyinRequest(std::string code);
    const std::string Code;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_facebook: input_token, correlated_name.
class PostLoginWithFacebookRequest final : public LoginRequest {
public:
    PostLoginWithFacebookRequest(std::string inputToken, std::string nickName);
    const std::string InputToken;
    const std::string NickName;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_google_play: id_token, email, correlated_name.
class PostLoginWithGoogleRequest final : public LoginRequest {
public:
    PostLoginWithGoogleRequest(std::string idToken, std::string email, std::string nickName);
    const std::string IdToken;
    const std::string Email;
    const std::string NickName;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v3 /account/login_by_one_tap: access_token.
class PostLoginWithMoblieCarrierRequest final : public LoginRequest {
public:
    explicit PostLoginWithMoblieCarrierRequest(std::string token);
    const std::string Token;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_qq: access_token.
class PostLoginWithQQRequest final : public LoginRequest {
public:
    explicit PostLoginWithQQRequest(std::string accessToken);
    const std::string AccessTokenValue;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_taptap: kid, mac_key.
class PostLoginWithTapTapRequest final : public LoginRequest {
public:
    PostLoginWithTapTapRequest(std::string kid, std::string mac);
    const std::string Kid;
    const std::string Mac;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_twitter: user_id (the nickname is kept, not sent).
class PostLoginWithTwitterRequest final : public LoginRequest {
public:
    PostLoginWithTwitterRequest(std::string uid, std::string nickName);
    const std::string Uid;
    const std::string NickName;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_guest: guest_id, channel.
class PostLoginWithUniqueIDRequest final : public LoginRequest {
public:
    PostLoginWithUniqueIDRequest(std::string uniqueID, std::string channel);
    const std::string UniqueID;
    const std::string ChannelName;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// v2 /account/login_by_wechat: code.
class PostLoginWithWeChatRequest final : public LoginRequest {
public:
    explicit PostLoginWithWeChatRequest(std::string code);
    const std::string Code;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

}  // namespace Quorvel::Sdk::Account
