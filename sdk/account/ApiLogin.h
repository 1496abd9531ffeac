#pragma once
// The login operation objects of the account API: the game fills in their
// public fields and runs them with ZeltoAccountAPI::Login. A login keeps
// its object (shared) until the flow ends; the engine reads the cooling-off
// handler from it when needed. A game's class derived from one of them
// runs as that one.
#include <functional>
#include <memory>
#include <string>

#include "sdk/account/AccountErrors.h"
#include "sdk/account/LoginOptions.h"

namespace Quorvel::Sdk::Account {

// The game's decision on an account in the deletion cooling-off period:
// continue re-runs the limit check, break ends the login (LimitOrBlocked).
using ContinueLoginDelegate = std::function<void()>;
using BreakLoginDelegate = std::function<void()>;
using RevokeDeleteAccountDelegate =
    std::function<void(ContinueLoginDelegate continueDelegate, BreakLoginDelegate breakDelegate)>;

// Marker of the login operation objects.
class ILoginApiClass {
public:
    virtual ~ILoginApiClass() = default;
};
using LoginApiClassPtr = std::shared_ptr<ILoginApiClass>;

class IRevokeDeleteAccount {
public:
    virtual ~IRevokeDeleteAccount() = default;
    RevokeDeleteAccountDelegate OnAccountCooldownInterrupt;  // empty by default
};

// Success: completed("success", null); failure: completed("", error).
using SmsCodeCompleted = std::function<void(const std::string& result, SendCodeSdkErrorPtr error)>;

class IZeltoSmsCodeSend {
public:
    virtual ~IZeltoSmsCodeSend() = default;
    virtual void SendSmsCode(SmsCodeCompleted completed) = 0;
};

class ApiLoginWithPassword : public ILoginApiClass, public IRevokeDeleteAccount {
public:
    std::string Account;
    std::string Password;
};

class ApiLoginWithCode : public ILoginApiClass,
                               public IZeltoSmsCodeSend,
                               public IRevokeDeleteAccount {
public:
    std::string Account;
    std::string Code;

    // The login code for Account (action Login, e-mail overseas, SMS on the
    // mainland); no format check. An empty Account: ("", -1 "账号不能为空");
    // before the SDK's start: ("", -1 "[ZeltoAccount] 请先调用核心模块初始化方法").
    // Nothing is sent then. An empty `completed` is allowed.
    void SendSmsCode(SmsCodeCompleted completed) override;
};

class ApiLoginWithGuest : public ILoginApiClass {};

class ApiLoginWithProvider : public ILoginApiClass, public IRevokeDeleteAccount {
public:
    AccountProviders Provider = AccountProviders::Unknown;
};

class ApiLoginWithToken : public ILoginApiClass, public IRevokeDeleteAccount {
public:
    std::string Token;  // the JWT access token of a stored session
};

}  // namespace Quorvel::Sdk::Account
