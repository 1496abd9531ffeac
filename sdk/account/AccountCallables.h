/*
 * Carries the outcome of an account operation back to the game as a pair of std::function actions.
 * The Invoke methods pass their action, arguments and class name to detail::RunAction, which holds
 * the empty check, the catch and the logging, so the classes differ in signatures and names but
 * not in behaviour. Invoking is const and does not mark the callable as used, so answering once is
 * up to the producer. LoginApiCallable can turn itself into a LoginCallable, which lets
 * AccountManager keep a single callable type for both kinds of login.
 */
#pragma once
// The callables of the account API: one success and one failure action
// each, public fields the game may set directly (or through the
// constructor, in field order). Copies hold copies of the actions.
//
// Each Invoke... calls its action when it is set and does nothing
// otherwise. Producers answer a callable once; an error raised by the
// game's action is logged (account Error line "<callable> - Action error -
// <error>") and goes no further, so nothing reaches the Android side or
// another thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "sdk/account/AccountErrors.h"
#include "sdk/account/BindStatus.h"
#include "sdk/account/UserProfile.h"

namespace Quorvel::Sdk::Account {

using UserProfileView = std::shared_ptr<const UserProfile>;

namespace detail {
// Called from the catch block of a noexcept function, so an exception that leaves it ends the
// process through std::terminate.
void LogCallableActionError(std::string_view callable, const std::exception_ptr& error);

// Takes the action by reference, so the callable that owns it has to stay alive until the action
// returns. With noexcept, producers can call Invoke methods in the middle of their own state
// changes and still run the lines after them.
template <class Action, class... Args>
void RunAction(std::string_view callable, const Action& action, Args&&... args) noexcept {
    // Calling an empty std::function throws std::bad_function_call, which the catch below would
    // log as an error of the game. The early return keeps an unset action silent.
    if (!action)
        return;
    try {
        // Forwarding moves the handles given as rvalues into the action's by-value parameters, so
        // passing them on adds no reference count changes.
        action(std::forward<Args>(args)...);
    } catch (...) {
        // current_exception has to be read inside the handler. With catch (...) it also holds
        // thrown values that do not derive from std::exception.
        LogCallableActionError(callable, std::current_exception());
    }
}
}  // namespace detail

// The form in which AccountManager keeps a running login, as a shared handle to const; the Invoke
// methods are const so that they work through it.
class LoginCallable {
public:
    using SuccessAction = std::function<void(AccessTokenPtr token, UserProfileView profile)>;
    using FailureAction = std::function<void(AccountSdkErrorPtr error)>;

    // Leaves both actions empty, so both Invoke methods do nothing until a field is set.
    LoginCallable() = default;
    LoginCallable(SuccessAction onLoginSuccess, FailureAction onLoginFailure)
        : OnLoginSuccess(std::move(onLoginSuccess)), OnLoginFailure(std::move(onLoginFailure)) {}

    // The handles are passed on without a null check, and the profile is shared with the caller as
    // a const object, not copied.
    void InvokeLoginSuccess(AccessTokenPtr token, UserProfileView profile) const {
        detail::RunAction("LoginCallable", OnLoginSuccess, std::move(token), std::move(profile));
    }
    void InvokeLoginFailure(AccountSdkErrorPtr error) const {
        detail::RunAction("LoginCallable", OnLoginFailure, std::move(error));
    }

    // Read at the moment of invoking. A callable handed over by value has its own copy, so setting
    // this field afterwards on the game's object does not reach a login already under way.
    SuccessAction OnLoginSuccess;
    FailureAction OnLoginFailure;
};

// Shares its success type with LoginCallable, so Wappable can hand that action over unchanged; the
// failure types are unrelated classes and need a conversion.
class LoginApiCallable {
public:
    using SuccessAction = LoginCallable::SuccessAction;
    using FailureAction = std::function<void(LoginApiErrorPtr error)>;

    LoginApiCallable() = default;
    LoginApiCallable(SuccessAction onLoginSuccess, FailureAction onLoginFailure)
        : OnLoginSuccess(std::move(onLoginSuccess)), OnLoginFailure(std::move(onLoginFailure)) {}

    void InvokeLoginSuccess(AccessTokenPtr token, UserProfileView profile) const {
        // This name appears in the log when the callable is invoked directly. After Wappable the
        // success action sits in a LoginCallable, and an exception from it is logged under that
        // name instead.
        detail::RunAction("LoginApiCallable", OnLoginSuccess, std::move(token), std::move(profile));
    }
    void InvokeLoginFailure(LoginApiErrorPtr error) const {
        detail::RunAction("LoginApiCallable", OnLoginFailure, std::move(error));
    }

    // A LoginCallable with this success action and a failure action that
    // hands the error, as a LoginApiError copy (code, message, trace id), to
    // this failure action when it is set.
    LoginCallable Wappable() const;

    SuccessAction OnLoginSuccess;
    FailureAction OnLoginFailure;
};

// Its failure type derives from CommonSdkError, not from AccountSdkError, so an error of another
// type has to go through BindServiceErrorExtension first, which drops the trace id.
class BindCallable {
public:
    // The profile after binding; whether the account was a guest before.
    using SuccessAction = std::function<void(UserProfileView profile, bool isGuestToUser)>;
    using FailureAction = std::function<void(BindAccountSdkErrorPtr error)>;

    BindCallable() = default;
    BindCallable(SuccessAction onBindSuccess, FailureAction onBindFailure)
        : OnBindSuccess(std::move(onBindSuccess)), OnBindFailure(std::move(onBindFailure)) {}

    void InvokeBindSuccess(UserProfileView profile, bool isGuestToUser) const {
        // The flag is forwarded as a plain bool and does not depend on the profile, which may be
        // null here without stopping the call.
        detail::RunAction("BindCallable", OnBindSuccess, std::move(profile), isGuestToUser);
    }
    void InvokeBindFailure(BindAccountSdkErrorPtr error) const {
        detail::RunAction("BindCallable", OnBindFailure, std::move(error));
    }

    SuccessAction OnBindSuccess;
    FailureAction OnBindFailure;
};

// Reports failures as AccountSdkErrorPtr, the same type as LoginCallable, so
// ServiceErrorExtension::ToAccountSdkError can supply them.
class BindStatusCallable {
public:
    using SuccessAction = std::function<void(BindStatusPtr bindStatus)>;
    using FailureAction = std::function<void(AccountSdkErrorPtr error)>;

    BindStatusCallable() = default;
    BindStatusCallable(SuccessAction onSuccess, FailureAction onFailure)
        : OnSuccess(std::move(onSuccess)), OnFailure(std::move(onFailure)) {}

    void InvokeSuccess(BindStatusPtr bindStatus) const {
        detail::RunAction("BindStatusCallable", OnSuccess, std::move(bindStatus));
    }
    void InvokeFailure(AccountSdkErrorPtr error) const {
        detail::RunAction("BindStatusCallable", OnFailure, std::move(error));
    }

    SuccessAction OnSuccess;
    FailureAction OnFailure;
};

// Success carries no data. RunAction then gets an empty argument pack and calls the action with no
// arguments.
class UnbindCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(AccountSdkErrorPtr error)>;

    UnbindCallable() = default;
    UnbindCallable(SuccessAction onUnbindSuccess, FailureAction onUnbindFailure)
        : OnUnbindSuccess(std::move(onUnbindSuccess)),
          OnUnbindFailure(std::move(onUnbindFailure)) {}

    void InvokeUnbindSuccess() const { detail::RunAction("UnbindCallable", OnUnbindSuccess); }
    void InvokeUnbindFailure(AccountSdkErrorPtr error) const {
        detail::RunAction("UnbindCallable", OnUnbindFailure, std::move(error));
    }

    SuccessAction OnUnbindSuccess;
    FailureAction OnUnbindFailure;
};

// Success hands over a point in time, not a duration: the game has to subtract the current Unix
// time to show what is left. With a deadline of 1000 and a clock at 400, 600 seconds remain.
class DeleteAccountCallable {
public:
    // The end of the deletion cooling-off (Unix seconds).
    using SuccessAction = std::function<void(std::int64_t deadline)>;
    using FailureAction = std::function<void(DeleteAccountErrorPtr error)>;

    DeleteAccountCallable() = default;
    DeleteAccountCallable(SuccessAction onDeleteSuccess, FailureAction onDeleteFailure)
        : OnDeleteSuccess(std::move(onDeleteSuccess)),
          OnDeleteFailure(std::move(onDeleteFailure)) {}

    void InvokeDeleteSuccess(std::int64_t deadline) const {
        // The value goes through unchanged and unchecked, so zero or a time already past also
        // reaches the action.
        detail::RunAction("DeleteAccountCallable", OnDeleteSuccess, deadline);
    }
    void InvokeDeleteFailure(DeleteAccountErrorPtr error) const {
        detail::RunAction("DeleteAccountCallable", OnDeleteFailure, std::move(error));
    }

    SuccessAction OnDeleteSuccess;
    FailureAction OnDeleteFailure;
};

// The error handle points to const, which lets a producer pass the shared
// RevokeDeleteAccountError::RevokeCancelled() instance without a receiver being able to alter it
// for others.
class RevokeDeleteAccountCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(RevokeDeleteAccountErrorPtr error)>;

    RevokeDeleteAccountCallable() = default;
    RevokeDeleteAccountCallable(SuccessAction onRevokeSuccess, FailureAction onRevokeFailure)
        : OnRevokeSuccess(std::move(onRevokeSuccess)),
          OnRevokeFailure(std::move(onRevokeFailure)) {}

    void InvokeRevokeSuccess() const {
        detail::RunAction("RevokeDeleteAccountCallable", OnRevokeSuccess);
    }
    void InvokeRevokeFailure(RevokeDeleteAccountErrorPtr error) const {
        detail::RunAction("RevokeDeleteAccountCallable", OnRevokeFailure, std::move(error));
    }

    SuccessAction OnRevokeSuccess;
    FailureAction OnRevokeFailure;
};

// RegisterAccountError does not inherit CodeEquality, so a failure action tells errors apart by
// Code().
class RegisterCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(RegisterAccountErrorPtr error)>;

    RegisterCallable() = default;
    RegisterCallable(SuccessAction onRegisterSuccess, FailureAction onRegisterFailure)
        : OnRegisterSuccess(std::move(onRegisterSuccess)),
          OnRegisterFailure(std::move(onRegisterFailure)) {}

    void InvokeRegisterSuccess() const { detail::RunAction("RegisterCallable", OnRegisterSuccess); }
    void InvokeRegisterFailure(RegisterAccountErrorPtr error) const {
        detail::RunAction("RegisterCallable", OnRegisterFailure, std::move(error));
    }

    SuccessAction OnRegisterSuccess;
    FailureAction OnRegisterFailure;
};

// Like registration, the failure type has no code comparison of its own;
// RetrieveAccountErrorExtensions makes it from a ServiceError and keeps the trace id.
class RetrieveCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(RetrieveAccountErrorPtr error)>;

    RetrieveCallable() = default;
    RetrieveCallable(SuccessAction onRetrieveSuccess, FailureAction onRetrieveFailure)
        : OnRetrieveSuccess(std::move(onRetrieveSuccess)),
          OnRetrieveFailure(std::move(onRetrieveFailure)) {}

    void InvokeRetrieveSuccess() const { detail::RunAction("RetrieveCallable", OnRetrieveSuccess); }
    void InvokeRetrieveFailure(RetrieveAccountErrorPtr error) const {
        detail::RunAction("RetrieveCallable", OnRetrieveFailure, std::move(error));
    }

    SuccessAction OnRetrieveSuccess;
    FailureAction OnRetrieveFailure;
};

// An input error first built as a BindAccountSdkError has to pass through
// SendCodeSdkError::FromBindAccountSdkError to fit this failure type; the code stays the same.
class SendCodeCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(SendCodeSdkErrorPtr error)>;

    SendCodeCallable() = default;
    SendCodeCallable(SuccessAction onSendSuccess, FailureAction onSendFailure)
        : OnSendSuccess(std::move(onSendSuccess)), OnSendFailure(std::move(onSendFailure)) {}

    void InvokeSendSuccess() const { detail::RunAction("SendCodeCallable", OnSendSuccess); }
    void InvokeSendFailure(SendCodeSdkErrorPtr error) const {
        detail::RunAction("SendCodeCallable", OnSendFailure, std::move(error));
    }

    SuccessAction OnSendSuccess;
    FailureAction OnSendFailure;
};

// Takes VerifyCodeSdkError, a sibling of SendCodeSdkError, so the handles do not convert into one
// another although both compare by code through CommonSdkError.
class VerifyCodeCallable {
public:
    using SuccessAction = std::function<void()>;
    using FailureAction = std::function<void(VerifyCodeSdkErrorPtr error)>;

    VerifyCodeCallable() = default;
    VerifyCodeCallable(SuccessAction onVerifySuccess, FailureAction onVerifyFailure)
        : OnVerifySuccess(std::move(onVerifySuccess)),
          OnVerifyFailure(std::move(onVerifyFailure)) {}

    void InvokeVerifySuccess() const { detail::RunAction("VerifyCodeCallable", OnVerifySuccess); }
    void InvokeVerifyFailure(VerifyCodeSdkErrorPtr error) const {
        detail::RunAction("VerifyCodeCallable", OnVerifyFailure, std::move(error));
    }

    SuccessAction OnVerifySuccess;
    FailureAction OnVerifyFailure;
};

}  // namespace Quorvel::Sdk::Account
