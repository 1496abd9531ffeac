/*
 * Builds the login and register requests. Each constructor fixes the method, API version, path and
 * flags through Login() and stores its arguments; BuildParameters later turns the stored values
 * into the named fields the server expects. The members are const, so a request cannot change
 * between its creation and its sending.
 */
#include "sdk/account/LoginRequests.h"

#include "sdk/core/CryptoHelper.h"

namespace Quorvel::Sdk::Account {
namespace {

using detail::kAppID;
using detail::kDeviceInfo;
using detail::MakeParameters;
using detail::RequestShape;

// The one place that sets POST and the two flags for the whole family. The version stays an
// argument because it differs by path: v1 for account and sign-up calls, v2 for the provider and
// guest logins, v3 for one-tap.
RequestShape Login(const char* version, const char* path) {
    return RequestShape{"POST", version, path, kAppID | kDeviceInfo};
}

// Shared by password login and register. Both must hash in the same way, or a password set at
// sign-up would not match at the next login.
std::string Md5(const std::string& password) {
    return Core::CryptoHelper::ComputeMD5Hash(password, false);
}

}  // namespace

// The password is taken by reference and hashed in the initializer list, so the request object
// itself never stores the plain text.
PostLoginWithPasswordRequest::PostLoginWithPasswordRequest(std::string account,
                                                           const std::string& password)
    : LoginRequest(Login("v1", "/account/login_by_password")),
      Account(std::move(account)),
      Password(Md5(password)) {}
// Sends the member, which is already hashed; hashing again here would give the server a different
// value.
std::shared_ptr<Core::ZeltoParameters> PostLoginWithPasswordRequest::BuildParameters() const {
    return MakeParameters({{"account", Account}, {"password", Password}});
}

PostLoginWithCodeRequest::PostLoginWithCodeRequest(std::string account, std::string code)
    : LoginRequest(Login("v1", "/account/login_by_chk_code")),
      Account(std::move(account)),
      Code(std::move(code)) {}
std::shared_ptr<Core::ZeltoParameters> PostLoginWithCodeRequest::BuildParameters() const {
    return MakeParameters({{"account", Account}, {"chk_code", Code}});
}

PostRegisterAccountRequest::PostRegisterAccountRequest(std::string account,
                                                       const std::string& password,
                                                       std::string code)
    : LoginRequest(Login("v1", "/account/signup")),
      Account(std::move(account)),
      Password(Md5(password)),
      Code(std::move(code)) {}
// Carries the verification code next to the password, so one call both creates the account and
// answers with a login result.
std::shared_ptr<Core::ZeltoParameters> PostRegisterAccountRequest::BuildParameters() const {
    return MakeParameters({{"account", Account}, {"password", Password}, {"chk_code", Code}});
}

PostLoginWithAppleRequest::PostLoginWithAppleRequest(std::string user, std::string authCode,
                                                     std::string identityToken,
                                                     std::string nickName)
    : LoginRequest(Login("v2", "/account/login_by_apple_id")),
      User(std::move(user)),
      AuthCode(std::move(authCode)),
      IdentityToken(std::move(identityToken)),
      NickName(std::move(nickName)) {}
// The field names differ from the members: AuthCode goes out as "authorization_code" and NickName
// as "correlated_name", the name the Facebook and Google requests use as well.
std::shared_ptr<Core::ZeltoParameters> PostLoginWithAppleRequest::BuildParameters() const {
    return MakeParameters({{"user", User},
                           {"authorization_code", AuthCode},
                           {"identity_token", IdentityToken},
                           {"correlated_name", NickName}});
}

PostLoginWithDouyinRequest::PostLoginWithDouyinRequest(std::string code)
    : LoginRequest(Login("v2", "/account/login_by_douyin")), Code(std::move(code)) {}
std::shared_ptr<Core::ZeltoParameters> PostLoginWithDouyinRequest::BuildParameters() const {
    return MakeParameters({{"code", Code}});
}

PostLoginWithFacebookRequest::PostLoginWithFacebookRequest(std::string inputToken,
                                                           std::string nickName)
    : LoginRequest(Login("v2", "/account/login_by_facebook")),
      InputToken(std::move(inputToken)),
      NickName(std::move(nickName)) {}
std::shared_ptr<Core::ZeltoParameters> PostLoginWithFacebookRequest::BuildParameters() const {
    return MakeParameters({{"input_token", InputToken}, {"correlated_name", NickName}});
}

PostLoginWithGoogleRequest::PostLoginWithGoogleRequest(std::string idToken, std::string email,
                                                       std::string nickName)
    : LoginRequest(Login("v2", "/account/login_by_google_play")),
      IdToken(std::move(idToken)),
      Email(std::move(email)),
      NickName(std::move(nickName)) {}
// The email travels as a field of its own beside the ID token; nothing here checks that the two
// agree or that either is filled.
std::shared_ptr<Core::ZeltoParameters> PostLoginWithGoogleRequest::BuildParameters() const {
    return MakeParameters({{"id_token", IdToken}, {"email", Email}, {"correlated_name", NickName}});
}

PostLoginWithMoblieCarrierRequest::PostLoginWithMoblieCarrierRequest(std::string token)
    : LoginRequest(Login("v3", "/account/login_by_one_tap")), Token(std::move(token)) {}
// The carrier's token is sent as "access_token", the same field name as in the QQ request; the
// path and version tell the two apart.
std::shared_ptr<Core::ZeltoParameters> PostLoginWithMoblieCarrierRequest::BuildParameters() const {
    return MakeParameters({{"access_token", Token}});
}

PostLoginWithQQRequest::PostLoginWithQQRequest(std::string accessToken)
    : LoginRequest(Login("v2", "/account/login_by_qq")), AccessTokenValue(std::move(accessToken)) {}
std::shared_ptr<Core::ZeltoParameters> PostLoginWithQQRequest::BuildParameters() const {
    return MakeParameters({{"access_token", AccessTokenValue}});
}

PostLoginWithTapTapRequest::PostLoginWithTapTapRequest(std::string kid, std::string mac)
    : LoginRequest(Login("v2", "/account/login_by_taptap")),
      Kid(std::move(kid)),
      Mac(std::move(mac)) {}
// Two values are needed: the key's id and the MAC key itself, which is sent as "mac_key".
std::shared_ptr<Core::ZeltoParameters> PostLoginWithTapTapRequest::BuildParameters() const {
    return MakeParameters({{"kid", Kid}, {"mac_key", Mac}});
}

PostLoginWithTwitterRequest::PostLoginWithTwitterRequest(std::string uid, std::string nickName)
    : LoginRequest(Login("v2", "/account/login_by_twitter")),
      Uid(std::move(uid)),
      NickName(std::move(nickName)) {}
// Adding NickName here would change what the server receives; at present it is there for readers
// of the object.
std::shared_ptr<Core::ZeltoParameters> PostLoginWithTwitterRequest::BuildParameters() const {
    return MakeParameters({{"user_id", Uid}});
}

PostLoginWithUniqueIDRequest::PostLoginWithUniqueIDRequest(std::string uniqueID,
                                                           std::string channel)
    : LoginRequest(Login("v2", "/account/login_by_guest")),
      UniqueID(std::move(uniqueID)),
      ChannelName(std::move(channel)) {}
// The member names do not match the wire: UniqueID is sent as "guest_id" and ChannelName as
// "channel".
std::shared_ptr<Core::ZeltoParameters> PostLoginWithUniqueIDRequest::BuildParameters() const {
    return MakeParameters({{"guest_id", UniqueID}, {"channel", ChannelName}});
}

PostLoginWithWeChatRequest::PostLoginWithWeChatRequest(std::string code)
    : LoginRequest(Login("v2", "/account/login_by_wechat")), Code(std::move(code)) {}
std::shared_ptr<Core::ZeltoParameters> PostLoginWithWeChatRequest::BuildParameters() const {
    return MakeParameters({{"code", Code}});
}

}  // namespace Quorvel::Sdk::Account
