#pragma once
// What the answers of the carrier's one-click login page mean: the
// notifications they post and the result they give (table in the .cpp).
#include "sdk/account/AccountModels.h"
#include "sdk/account/ProviderAuthorize.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Account {

class MoblieCarrierHelper {
public:
    // Notification names without payload.
    static constexpr const char* NotificationLoginPageEnterKey = "MoblieCarrier_LoginPageEnter";
    static constexpr const char* NotificationSwitchOtherLoginKey = "MoblieCarrier_SwitchOtherLogin";
    static constexpr const char* NotificationLoginPageClosedKey = "MoblieCarrier_CloseLoginPage";

    // `result` null: the failure (-1, "原生授权一键登录返回结果为空").
    static void HandleMoblieCarrierResult(const MoblieCarrierAuthResult* result,
                                          const Core::ResultCallable<ProviderAuthorizePtr>& callable);
};

}  // namespace Quorvel::Sdk::Account
