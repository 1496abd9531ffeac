/*
 * Constructors here fix a request's verb, version, path and flags through RequestShape, then hand
 * its body fields, if it has any, to KeepParameters.
 */
#include "sdk/account/minigame/MiniGameRequests.h"

#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::MiniGame {

using Account::detail::kAppID;
using Account::detail::kDeviceInfo;
using Account::detail::kHasToken;
using Account::detail::kNoFlags;
using Account::detail::RequestShape;

// QuickFlag is the one value read from token here; the bearer token is asked for through
// kHasToken.
PostVerifyLimitRequest::PostVerifyLimitRequest(const InnerAccessToken& token)
    : AccountRequest(RequestShape{"POST", "v1", "/native/verify_limits", kAppID | kDeviceInfo | kHasToken}) {
    KeepParameters({{"quick_login", token.QuickFlag}});
}

// kNoFlags leaves out the bearer token and with it the 401 refresh, so a refused refresh does not
// start another.
PostRefreshTokenRequest::PostRefreshTokenRequest(const InnerAccessToken& token)
    : AccountRequest(RequestShape{"post", "v1", "/account/refresh_token", kNoFlags}) {
    // Without a configuration service, client_id keeps its key with a default OrderedJson. Both
    // branches are wrapped because the conditional needs one common type.
    auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
    KeepParameters({{"client_id", configuration ? platform::OrderedJson(configuration->AppID())
                                                : platform::OrderedJson()},
                    {"grant_type", "refresh_token"},
                    {"refresh_token", token.RefreshToken}});
}

// Has no body fields, so KeepParameters is not called.
PostRevokeFreezeTimeRequest::PostRevokeFreezeTimeRequest()
    : AccountRequest(RequestShape{"POST", "v1", "/native/recall_delete", kAppID | kHasToken}) {}

PostLoginByWeChatRequest::PostLoginByWeChatRequest(const std::string& code)
    : AccountRequest(RequestShape{"POST", "v3", "/account/login_by_wechat", kAppID | kDeviceInfo}) {
    KeepParameters({{"code", code}});
}

PostLoginByDouyinRequest::PostLoginByDouyinRequest(const std::string& code)
    : AccountRequest(RequestShape{"POST", "v3", "/account/login_by_douyin", kAppID | kDeviceInfo}) {
    KeepParameters({{"code", code}});
}

}  // namespace Quorvel::Sdk::MiniGame
