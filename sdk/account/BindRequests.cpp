/*
 * Builds the requests that bind, unbind and list an account's sign-in methods. Each constructor
 * fixes the verb, version, path and flags in a RequestShape. Parameters are either stored at once
 * with KeepParameters or assembled from the members when BuildParameters is called. Provider
 * binding is driven by a table that gives the path and says which keys of the authorization data
 * go out under which server names, so a new provider of that kind needs only a new row.
 */
#include "sdk/account/BindRequests.h"

#include <utility>
#include <vector>

#include "sdk/core/CryptoHelper.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
namespace {

using detail::kAppID;
using detail::kDeviceInfo;
using detail::kHasToken;
using detail::MakeParameters;
using detail::RequestShape;

// One row of the bind table: path and (server name, key in pairs), in order.
struct BindRow {
    // In each pair the first name is the one sent and the second the key read from the
    // authorization data, as in input_token taken from accessToken.
    const char* path;
    std::vector<std::pair<const char*, const char*>> fields;
};

// The table is static, so the returned pointer stays valid until the process ends. A provider
// without a row gives null, which the callers must test.
const BindRow* FindBindRow(AccountProviders provider) {
    static const std::vector<std::pair<AccountProviders, BindRow>> kTable = {
        {AccountProviders::Facebook, {"/account/bind_facebook", {{"input_token", "accessToken"}}}},
        {AccountProviders::Twitter, {"/account/bind_twitter", {{"user_id", "userId"}}}},
        {AccountProviders::Google,
         {"/account/bind_google_play",
          {{"correlated_name", "nickName"}, {"email", "email"}, {"id_token", "idToken"}}}},
        {AccountProviders::Apple,
         {"/account/bind_apple_id",
          {{"correlated_name", "nickName"}, {"identity_token", "idToken"}}}},
        {AccountProviders::WeChat, {"/account/bind_wechat", {{"code", "code"}}}},
        {AccountProviders::QQ, {"/account/bind_qq", {{"access_token", "accessToken"}}}},
        {AccountProviders::TapTap,
         {"/account/bind_taptap", {{"kid", "kid"}, {"mac_key", "mac_key"}}}},
        {AccountProviders::Douyin, {"/account/bind_douyin", {{"code", "code"}}}},
    };
    for (const auto& [p, row] : kTable) {
        if (p == provider)
            return &row;
    }
    return nullptr;
}

// A provider outside the table gives an empty path, not an error, so InBindTable is the check to
// make before building a request.
std::string BindPath(AccountProviders provider) {
    const BindRow* row = FindBindRow(provider);
    return row ? row->path : "";
}

// A missing key, or data that is not an object, yields JSON null, so the caller still sets the
// field.
platform::OrderedJson Copied(const platform::Json& pairs, const char* key) {
    if (pairs.is_object()) {
        if (const auto it = pairs.find(key); it != pairs.end())
            return platform::OrderedJson(*it);
    }
    return nullptr;
}

}  // namespace

bool PostBindProviderRequest::InBindTable(AccountProviders provider) {
    return FindBindRow(provider) != nullptr;
}

PostBindAccountRequest::PostBindAccountRequest(const std::string& account,
                                               const std::string& password, const std::string& code)
    : AccountRequest(RequestShape{"POST", "v1", "/account/bind_account", kHasToken}) {
    // The password goes out as its MD5 hash, never as clear text; the overload without a password
    // leaves the field out entirely.
    KeepParameters({{"new_account", account},
                    {"password", Core::CryptoHelper::ComputeMD5Hash(password, false)},
                    {"chk_code", code}});
}

PostBindAccountRequest::PostBindAccountRequest(const std::string& account, const std::string& code)
    : AccountRequest(RequestShape{"POST", "v1", "/account/bind_account", kHasToken}) {
    KeepParameters({{"new_account", account}, {"chk_code", code}});
}

PostBindProviderRequest::PostBindProviderRequest(AccountProviders provider,
                                                 const platform::Json& pairs)
    : AccountRequest(
          RequestShape{"POST", "v2", BindPath(provider), kAppID | kDeviceInfo | kHasToken}),
      Provider(provider) {
    Core::ZeltoParameters body;
    // For Google, data of {"nickName":"A","idToken":"t"} sets correlated_name to "A", email to
    // null and id_token to "t", in table order. Without a row the body stays empty.
    if (const BindRow* row = FindBindRow(provider)) {
        for (const auto& [serverName, key] : row->fields) body.Set(serverName, Copied(pairs, key));
    }
    KeepParameters(std::move(body));
}

// The shape carries no kHasToken, unlike the other requests here; the bind code and the account
// identify the operation in its parameters.
PostForedBindAccountRequest::PostForedBindAccountRequest(std::string account, std::string smsCode,
                                                         std::string bindCode)
    : AccountRequest(
          RequestShape{"POST", "v2", "/account/third_party_bind_account", kAppID | kDeviceInfo}),
      Account(std::move(account)),
      SmsCode(std::move(smsCode)),
      BindCode(std::move(bindCode)) {}
// The map is made from the members at the time of the call, so the keys sent are independent of
// the constructor's argument order.
std::shared_ptr<Core::ZeltoParameters> PostForedBindAccountRequest::BuildParameters() const {
    return MakeParameters(
        {{"account", Account}, {"bind_account_code", BindCode}, {"chk_code", SmsCode}});
}

PostUnBindAccountRequest::PostUnBindAccountRequest(std::string bindId)
    : AccountRequest(
          RequestShape{"POST", "v2", "/account/unbind_oauth", kAppID | kDeviceInfo | kHasToken}),
      BindId(std::move(bindId)) {}
std::shared_ptr<Core::ZeltoParameters> PostUnBindAccountRequest::BuildParameters() const {
    return MakeParameters({{"id", BindId}});
}

namespace {
// Gives JSON null when the platform module is not registered, so the parameter is still present
// but has no value.
platform::OrderedJson DeviceCategoryNow() {
    auto info = Core::ModuleRegister::Service().Get<Core::IRegisterNativePlatformInfo>(
        Core::ServiceIdentifier::NativePlatformInfo);
    return info ? platform::OrderedJson(info->CodeName()) : platform::OrderedJson();
}
// A missing configuration counts as not mainland.
bool MainlandNow() {
    auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
    return configuration && configuration->SdkServiceTarget() == Core::ServiceTarget::Mainland;
}
}  // namespace

// Both values are read once, during construction, so a request already made keeps them even if the
// configuration changes before its parameters are built.
GetAccountBindInfoRequest::GetAccountBindInfoRequest()
    : AccountRequest(RequestShape{"get", "v2", "/account/oauth", kAppID | kHasToken}),
      DeviceCategory(DeviceCategoryNow()),
      Mainland(MainlandNow()) {}
std::shared_ptr<Core::ZeltoParameters> GetAccountBindInfoRequest::BuildParameters() const {
    return MakeParameters({{"device_category", DeviceCategory}, {"mainland", Mainland}});
}

}  // namespace Quorvel::Sdk::Account
