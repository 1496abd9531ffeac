/*
 * Joins the binding pages to the service behind them: requests go in through an abstract
 * interface, and outcomes come back through a callback passed with the call or through a holder of
 * std::function slots. Apart from one query the interface calls return void, so a caller can't
 * read an outcome from the return value.
 */
#pragma once
// What the binding pages call on the account services (the binding service
// implements it), and the holder of the binding steps' delegates (an unset
// one is skipped). Main thread.
#include <functional>
#include <string>

#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountModels.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/SessionRequests.h"
#include "sdk/account/ui/ILoginUIHandler.h"

namespace Quorvel::Sdk::Account {

class IBindViewUIHandler {
public:
    virtual ~IBindViewUIHandler() = default;
    virtual bool IsForedBindPhone() const = 0;
    virtual void CloseUI() = 0;
    virtual void ForedBindAccountWithPhone(const std::string& phoneNumber,
                                           const std::string& code) = 0;
    // Takes its own failure callback, and that callback receives a Core::ServiceError, whereas the
    // observer's failure slots receive an AccountSdkErrorPtr. Code that handles both paths has to
    // deal with two error types.
    virtual void NewForedBindAccountWithPhone(
        const std::string& phoneNumber, const std::string& code,
        std::function<void(const Core::ServiceError&)> onFailureAction) = 0;
    virtual void BindAccountWithPhone(InnerTokenPtr token, const std::string& phoneNumber,
                                      const std::string& code) = 0;
    virtual void BindAccountWithEmail(InnerTokenPtr token, const std::string& email,
                                      const std::string& password, const std::string& code) = 0;
    virtual void SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                                      CodeAction codeAction,
                                      std::function<void(SendCodeStatus)> smsAction) = 0;
};

class BindAccountObserver {
public:
    // Calling an empty std::function throws std::bad_function_call, so whoever raises one of these
    // slots has to test it first.
    std::function<void()> OnStartBindAccount;
    std::function<void(InnerTokenPtr)> OnBindAccountSuccess;
    std::function<void(AccountSdkErrorPtr)> OnBindAccountFailed;
    std::function<void(AccountProviders)> OnStartBindProvider;
    std::function<void(AccountProviders, InnerTokenPtr)> OnBindProviderSuccess;
    std::function<void(AccountSdkErrorPtr)> OnBindProviderFailed;
    std::function<void()> OnStartForedBindPhoneNumber;
    // Success here delivers a whole login result, while the account and provider slots above
    // deliver only a token.
    std::function<void(LoginResultPtr)> OnForedBindPhoneNumberSuccess;
    std::function<void(AccountSdkErrorPtr)> OnForedBindPhoneNumberFailed;
    std::function<void()> OnCancelled;
    std::function<void()> OnConpleted;
};

}  // namespace Quorvel::Sdk::Account
