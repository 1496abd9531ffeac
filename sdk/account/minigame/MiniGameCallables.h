#pragma once
// The game's side of a mini-game login: LoginCallable (success, failure,
// the cooling-off period's revoke object; each called only when set, an
// error of the game's action logged) and RevokeFreezeTimeHelper, with
// which the game revokes a pending deletion and lets the login go on.
// Main thread (the network's answers arrive there).
#include <functional>
#include <memory>
#include <string>

#include "sdk/account/minigame/MiniGameModels.h"

namespace Quorvel::Sdk::MiniGame {

class RevokeFreezeTimeHelper;
using RevokeFreezeTimeHelperPtr = std::shared_ptr<RevokeFreezeTimeHelper>;

class LoginCallable {
public:
    using SuccessAction = std::function<void(AccessTokenPtr token, UserProfilePtr profile)>;
    using FailAction = std::function<void(AccountErrorPtr error)>;
    using FreezeTimeAction = std::function<void(RevokeFreezeTimeHelperPtr helper)>;

    void InvokeSuccess(AccessTokenPtr token, UserProfilePtr profile) const;
    void InvokeFailure(AccountErrorPtr error) const;
    void InvokeFreezeTime(RevokeFreezeTimeHelperPtr helper) const;

    SuccessAction OnLoginSuccessAction;
    FailAction OnLoginFailAction;
    FreezeTimeAction OnFreezeTimeAction;
};

// Valid from its making until RevokeFreezeTime finished (either way) or
// Dispose. Kept alive by the request it sends.
class RevokeFreezeTimeHelper final : public std::enable_shared_from_this<RevokeFreezeTimeHelper> {
public:
    using LimitCheck = std::function<void(const LoginCallable&)>;

    RevokeFreezeTimeHelper(std::string message, LoginCallable callable, LimitCheck check);

    const std::string& Message() const { return message_; }
    // The interrupted login's callable; null once spent.
    const std::shared_ptr<const LoginCallable>& Callable() const { return callable_; }

    // Revokes, then checks the limits again for the interrupted login;
    // spends the object. A second call only warns.
    void RevokeFreezeTime();
    // The same for `callable`, without spending the object. On a spent
    // object: the warning, and `callable` fails (-1, the warning's text).
    void RevokeFreezeTimeWithCallable(const LoginCallable& callable);
    void Dispose();

private:
    // The request; success: the limit check for `callable`; failure: its failure.
    void Revoke(std::shared_ptr<const LoginCallable> callable, LimitCheck check,
                std::function<void()> finally);

    std::string message_;
    std::shared_ptr<const LoginCallable> callable_;
    LimitCheck onVerifyLimitInnerToken_;
};

}  // namespace Quorvel::Sdk::MiniGame
