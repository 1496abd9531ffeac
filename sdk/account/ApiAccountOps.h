#pragma once
// The API's register, password-reset and deletion objects: plain data the
// game fills in, each able to ask for its verification code.
#include <memory>
#include <string>

#include "sdk/account/AccountCallables.h"
#include "sdk/account/ApiLogin.h"

namespace Quorvel::Sdk::Account {

enum class CodeAction : int;

// Markers of the objects the module's register and retrieve entries take.
class IRegisterApiClass {
public:
    virtual ~IRegisterApiClass() = default;
};
class IRetrieveApiClass {
public:
    virtual ~IRetrieveApiClass() = default;
};
using RegisterApiClassPtr = std::shared_ptr<IRegisterApiClass>;
using RetrieveApiClassPtr = std::shared_ptr<IRetrieveApiClass>;

class ApiRegisterWithPassword : public IRegisterApiClass, public IZeltoSmsCodeSend {
public:
    std::string Account;
    std::string Password;  // clear text; the request sends its MD5
    std::string Code;

    // Action Signup for Account (SMS on the mainland, e-mail overseas).
    void SendSmsCode(SmsCodeCompleted completed) override;
};

class ApiRetrieveWithCode : public IRetrieveApiClass, public IZeltoSmsCodeSend {
public:
    std::string Account;
    std::string NewPassword;  // clear text; the request sends its MD5
    std::string Code;

    // Action ChangePassword for Account.
    void SendSmsCode(SmsCodeCompleted completed) override;
};

class ApiDeleteAccountWithCode : public IZeltoSmsCodeSend {
public:
    std::string Code;  // sent to the signed-in account's phone or e-mail

    // Guarded: the module's SendCode(DeleteAccount) to the bound account.
    void SendSmsCode(SmsCodeCompleted completed) override;
};

namespace detail {
// The code of `action` for `account` (Phone on the mainland, Email
// overseas), as the login, register and reset objects ask for it: an empty
// account gives ("", -1 "账号不能为空"), before the SDK's start ("", -1 the
// guard's text); nothing is sent then. `completed` may be empty.
void SendAccountCode(const std::string& account, CodeAction action, SmsCodeCompleted completed);
}  // namespace detail

}  // namespace Quorvel::Sdk::Account

namespace Quorvel::Sdk::Account {

// Verifies a code (implemented by the unbind object).
class IZeltoSmsCodeVerify {
public:
    virtual ~IZeltoSmsCodeVerify() = default;
    virtual void VerifyCode(VerifyCodeCallable completed) = 0;
};

// The bind objects' code requests go through the module's SendCode (the
// account text checked, the purpose mapped by target), behind the guard.
class ApiBindWithCode : public IZeltoSmsCodeSend {
public:
    std::string Account;
    std::string Password;  // overseas e-mail binding only
    std::string Code;
    void SendSmsCode(SmsCodeCompleted completed) override;  // BindAccount (1)
};

class ApiBindWithProvider {
public:
    AccountProviders Provider = AccountProviders::Unknown;
};

class ApiChangeBindWithCode : public IZeltoSmsCodeSend {
public:
    std::string Account;
    std::string Code;
    void SendSmsCode(SmsCodeCompleted completed) override;  // VerifyAccount (2)
};

class ApiUnbindWithProvider : public IZeltoSmsCodeSend, public IZeltoSmsCodeVerify {
public:
    std::string Account;
    std::string Code;
    AccountProviders Provider = AccountProviders::Unknown;  // the unbind uses only this
    void SendSmsCode(SmsCodeCompleted completed) override;  // VerifyCurrentAccount (3)
    void VerifyCode(VerifyCodeCallable completed) override;  // VerifyCurrentAccount (3)
};

}  // namespace Quorvel::Sdk::Account
