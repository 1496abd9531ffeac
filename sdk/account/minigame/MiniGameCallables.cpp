/*
 * Delivers a login's outcome to the game and lets the game cancel a pending deletion. Both public
 * revoke methods go through Revoke, whose success leads back into the limit check, so the login
 * ends through a LoginCallable as usual. Dispose clears the callable and the check together, and
 * each method tests the one it needs to see whether the helper is spent.
 */
#include "sdk/account/minigame/MiniGameCallables.h"

#include "platform/base/Format.h"
#include "sdk/account/AccountCallables.h"
#include "sdk/account/minigame/CoreBridgeImpl.h"
#include "sdk/account/minigame/MiniGameLogger.h"

namespace Quorvel::Sdk::MiniGame {
namespace {

constexpr const char* kSpent =
    "当前 RevokeFreezeTimeHelper 已失效，无法重复调用 RevokeFreezeTime 方法，请重新发起登录";

}  // namespace

void LoginCallable::InvokeSuccess(AccessTokenPtr token, UserProfilePtr profile) const {
    Account::detail::RunAction("MiniGame LoginCallable", OnLoginSuccessAction, std::move(token),
                               std::move(profile));
}
void LoginCallable::InvokeFailure(AccountErrorPtr error) const {
    Account::detail::RunAction("MiniGame LoginCallable", OnLoginFailAction, std::move(error));
}
void LoginCallable::InvokeFreezeTime(RevokeFreezeTimeHelperPtr helper) const {
    Account::detail::RunAction("MiniGame LoginCallable", OnFreezeTimeAction, std::move(helper));
}

RevokeFreezeTimeHelper::RevokeFreezeTimeHelper(std::string message, LoginCallable callable,
                                               LimitCheck check)
    : message_(std::move(message)),
      callable_(std::make_shared<const LoginCallable>(std::move(callable))),
      onVerifyLimitInnerToken_(std::move(check)) {}

void RevokeFreezeTimeHelper::RevokeFreezeTime() {
    if (!callable_) {
        Logger::Warning(kSpent);
        return;
    }
    // Keeps the helper alive for the closing Dispose. The helper must be owned by a shared_ptr, as
    // InnerAccount makes it, or shared_from_this throws.
    auto self = shared_from_this();
    Revoke(callable_, onVerifyLimitInnerToken_, [self] { self->Dispose(); });
}

void RevokeFreezeTimeHelper::RevokeFreezeTimeWithCallable(const LoginCallable& callable) {
    if (!onVerifyLimitInnerToken_) {
        Logger::Warning(kSpent);
        callable.InvokeFailure(std::make_shared<const AccountError>(-1, kSpent));
        return;
    }
    // The callable is copied because the caller's reference may be gone when the answer arrives.
    Revoke(std::make_shared<const LoginCallable>(callable), onVerifyLimitInnerToken_, nullptr);
}

void RevokeFreezeTimeHelper::Revoke(std::shared_ptr<const LoginCallable> callable, LimitCheck check,
                                    std::function<void()> finally) {
    // The handlers hold their own copies and not this, so dropping or disposing the helper does
    // not disturb a request under way.
    CoreBridgeImpl::RevokeFreezeTime(Core::ResultCallable<Core::ZeltoVoid>(
        [callable, check](const Core::ZeltoVoid&) {
            Logger::Info("撤销冷静期行为成功，重新发起限制验证");
            // A revoke is not yet a login: the check answers the callable, and a status of 2008
            // again would hand the game a new helper.
            if (check)
                check(*callable);
        },
        [callable](const Core::ServiceError& error) {
            Logger::Error(
                platform::Format("撤销冷静期行为失败 - {0} | {1}", error.Code(), error.Message()));
            callable->InvokeFailure(AccountErrorExtensions::ToAccountError(error));
        },
        std::move(finally)));
}

void RevokeFreezeTimeHelper::Dispose() {
    callable_.reset();
    onVerifyLimitInnerToken_ = nullptr;
}

}  // namespace Quorvel::Sdk::MiniGame
