#pragma once
// The binding requests: bind an e-mail address or phone number, bind a
// login provider, the forced phone binding, unbind, the binding status.
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/AccountModels.h"
#include "sdk/account/AccountRequestBase.h"
#include "sdk/account/LoginOptions.h"

namespace Quorvel::Sdk::Account {

// POST v1 /account/bind_account, flag T: new_account, password (MD5, in
// the three-argument form), chk_code; built once.
class PostBindAccountRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostBindAccountRequest(const std::string& account, const std::string& password,
                           const std::string& code);
    PostBindAccountRequest(const std::string& account, const std::string& code);
};

// POST v2, flags A D T: the path and body by provider (bind table), built
// once from the provider's authorisation result `pairs`; a key `pairs`
// lacks is sent as null. A provider outside the table gives an empty path
// and body.
class PostBindProviderRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostBindProviderRequest(AccountProviders provider, const platform::Json& pairs);
    // Whether the bind table has a row for the provider.
    static bool InBindTable(AccountProviders provider);
    const AccountProviders Provider;
};

// POST v2 /account/third_party_bind_account, flags A D: account,
// bind_account_code, chk_code.
class PostForedBindAccountRequest final : public detail::AccountRequest<LoginResultPtr> {
public:
    PostForedBindAccountRequest(std::string account, std::string smsCode, std::string bindCode);
    const std::string Account;
    const std::string SmsCode;
    const std::string BindCode;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// POST v2 /account/unbind_oauth, flags A D T: id.
class PostUnBindAccountRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    explicit PostUnBindAccountRequest(std::string bindId);
    const std::string BindId;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// "get" v2 /account/oauth, flags A T: device_category, mainland (a JSON
// boolean), both read from the registry when made.
class GetAccountBindInfoRequest final : public detail::AccountRequest<BindInfoPtr> {
public:
    GetAccountBindInfoRequest();
    // Null without the device-information module.
    const platform::OrderedJson DeviceCategory;
    // The configured target was Mainland when made.
    const bool Mainland;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

}  // namespace Quorvel::Sdk::Account
