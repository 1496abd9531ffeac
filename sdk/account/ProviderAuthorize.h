#pragma once
// What an external provider's (or the device's guest identity's)
// authorisation returned, and the one request that logs in with it or binds
// it. Made by the bridge, used by the login flow and the binding service.
//
// A key the option's login request needs that is missing from the object,
// or not a text, fails the login at once with AccountSdkError(-1,
// "授权数据缺少字段：<key>") and sends nothing. Authorisation values are
// never logged.
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/AccountModels.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class ProviderAuthorize {
public:
    // Looks up the network module.
    explicit ProviderAuthorize(platform::Json info);

    // Sends the option's login request; `callable` gets the answer as the
    // transport gives it. Options without a login request fail at once
    // with AccountSdkError(-1, "暂不支持的登录方式").
    void RequestLogin(const ILoginOptions& options, Core::ResultCallable<LoginResultPtr> callable) const;
    // Binds the provider to the account of `innerToken`; `callable` (may
    // have no actions) gets the token valid after the binding, or the
    // failure as an AccountSdkError. A provider outside the bind table fails
    // at once with AccountSdkError(-1, "不支持的绑定方式"), nothing sent.
    void RequestBind(AccountProviders provider, InnerTokenPtr innerToken,
                     Core::ResultCallable<InnerTokenPtr> callable) const;
    // A new token for the login category of `options` (oauth_name too when
    // the object has a non-empty "nickName").
    void RefreshInnerToken(InnerTokenPtr innerToken, const ILoginOptions& options,
                           Core::ResultCallable<InnerTokenPtr> callable) const;

    const platform::Json InfoJsonObject;
    const std::shared_ptr<Core::IRegisterNetwork> Network;
};

using ProviderAuthorizePtr = std::shared_ptr<const ProviderAuthorize>;

}  // namespace Quorvel::Sdk::Account
