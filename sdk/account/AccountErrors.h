#pragma once
// The account module's error types. Each is a ServiceError (code, message,
// trace id) of its own type; the game receives them as shared handles
// (std::shared_ptr<const E>), so "the same object" and a shared named error
// are what they say.
//
// Equality (AccountSdkError, CommonSdkError and its derived types,
// LoginApiError): by code alone, never by message or trace id; Equals of a
// null handle is false and AreEqual of two nulls true. Hashing is by
// identity: std::hash of the handle (no std::hash of the value).
#include <memory>
#include <string>

#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Account {

using Core::ServiceError;

namespace detail {
// Code equality of the error type T with its own type (and types derived
// from it).
template <class T>
class CodeEquality {
public:
    // True when `other` is set and has the same code.
    bool Equals(const T* other) const { return other != nullptr && other->Code() == Self().Code(); }
    // True when `obj` is a T (or derived from it) with the same code.
    bool EqualsObject(const ServiceError* obj) const { return Equals(dynamic_cast<const T*>(obj)); }
    // Two nulls are equal; one null is not; else the codes decide.
    static bool AreEqual(const T* a, const T* b) {
        if (a == nullptr || b == nullptr)
            return a == b;
        return a->Code() == b->Code();
    }
    friend bool operator==(const T& a, const T& b) { return a.Code() == b.Code(); }

private:
    const T& Self() const { return static_cast<const T&>(*this); }
};

// A copy of code and message, with or without the trace id.
template <class E>
std::shared_ptr<E> CopyError(const ServiceError& error, bool keepTraceId) {
    auto copy = std::make_shared<E>(error.Code(), error.Message());
    if (keepTraceId)
        copy->SetTraceID(error.TraceID());
    return copy;
}
}  // namespace detail

class AccountSdkError : public ServiceError,
                        public detail::CodeEquality<AccountSdkError>,
                        public std::enable_shared_from_this<AccountSdkError> {
public:
    AccountSdkError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    // Copies code, message and trace id.
    explicit AccountSdkError(const ServiceError& error) : ServiceError(error) {}

    // Named errors: a new object on every call.
    static std::shared_ptr<AccountSdkError> LoginCancelled();         // -101
    static std::shared_ptr<AccountSdkError> ProviderAuthCancelled();  // -1001
    static std::shared_ptr<AccountSdkError> SwitchAccountFailed();    // -1200
    static std::shared_ptr<AccountSdkError> BindCancelled();          // -3001
    static std::shared_ptr<AccountSdkError> LoginApiFailed();         // -3100
    static std::shared_ptr<AccountSdkError> InnerTokenExpired();      // 401
    static std::shared_ptr<AccountSdkError> PackageNameInvalid();     // 31000
    static std::shared_ptr<AccountSdkError> GuestInvalid();           // 32005
};

class CommonSdkError : public ServiceError, public detail::CodeEquality<CommonSdkError> {
public:
    CommonSdkError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    // Copies code, message and trace id.
    explicit CommonSdkError(const ServiceError& error) : ServiceError(error) {}
};

class BindAccountSdkError : public CommonSdkError {
public:
    BindAccountSdkError(int code, std::string message) : CommonSdkError(code, std::move(message)) {}
    // Code and message only: the trace id stays empty.
    explicit BindAccountSdkError(const ServiceError& error)
        : CommonSdkError(error.Code(), error.Message()) {}

    // Named errors: a new object on every call.
    static std::shared_ptr<BindAccountSdkError> NoContent();          // 9000
    static std::shared_ptr<BindAccountSdkError> EmailInvalid();       // 9001
    static std::shared_ptr<BindAccountSdkError> PhoneNumInvalid();    // 9002
    static std::shared_ptr<BindAccountSdkError> ActionCodeInvalid();  // 9003
    static std::shared_ptr<BindAccountSdkError> NoSuchBindInfo();     // 9004
    static std::shared_ptr<BindAccountSdkError> NoPassword();         // 9005
};

class SendCodeSdkError : public CommonSdkError {
public:
    SendCodeSdkError(int code, std::string message) : CommonSdkError(code, std::move(message)) {}
    explicit SendCodeSdkError(const ServiceError& error) : CommonSdkError(error) {}
    // Code, message and trace id of `error`.
    static std::shared_ptr<SendCodeSdkError> FromBindAccountSdkError(
        const BindAccountSdkError& error);
};

class VerifyCodeSdkError : public CommonSdkError {
public:
    VerifyCodeSdkError(int code, std::string message) : CommonSdkError(code, std::move(message)) {}
    explicit VerifyCodeSdkError(const ServiceError& error) : CommonSdkError(error) {}
    // Code, message and trace id of `error`.
    static std::shared_ptr<VerifyCodeSdkError> FromBindAccountSdkError(
        const BindAccountSdkError& error);
};

class LoginApiError : public ServiceError, public detail::CodeEquality<LoginApiError> {
public:
    LoginApiError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit LoginApiError(const ServiceError& error) : ServiceError(error) {}

    // Named errors: one shared immutable instance each.
    static const std::shared_ptr<const LoginApiError>& AuthCancelled();       // -1001
    static const std::shared_ptr<const LoginApiError>& AccessTokenExpired();  // 401
    static const std::shared_ptr<const LoginApiError>& LimitOrBlocked();      // -3101
};

class DeleteAccountError : public ServiceError {
public:
    DeleteAccountError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit DeleteAccountError(const ServiceError& error) : ServiceError(error) {}
};

class RegisterAccountError : public ServiceError {
public:
    RegisterAccountError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit RegisterAccountError(const ServiceError& error) : ServiceError(error) {}
};

class RetrieveAccountError : public ServiceError {
public:
    RetrieveAccountError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit RetrieveAccountError(const ServiceError& error) : ServiceError(error) {}
};

class RevokeDeleteAccountError : public ServiceError {
public:
    RevokeDeleteAccountError(int code, std::string message)
        : ServiceError(code, std::move(message)) {}
    explicit RevokeDeleteAccountError(const ServiceError& error) : ServiceError(error) {}

    // One shared immutable instance.
    static const std::shared_ptr<const RevokeDeleteAccountError>& RevokeCancelled();  // -1001
};

using AccountSdkErrorPtr = std::shared_ptr<const AccountSdkError>;
using BindAccountSdkErrorPtr = std::shared_ptr<const BindAccountSdkError>;
using SendCodeSdkErrorPtr = std::shared_ptr<const SendCodeSdkError>;
using VerifyCodeSdkErrorPtr = std::shared_ptr<const VerifyCodeSdkError>;
using LoginApiErrorPtr = std::shared_ptr<const LoginApiError>;
using DeleteAccountErrorPtr = std::shared_ptr<const DeleteAccountError>;
using RegisterAccountErrorPtr = std::shared_ptr<const RegisterAccountError>;
using RetrieveAccountErrorPtr = std::shared_ptr<const RetrieveAccountError>;
using RevokeDeleteAccountErrorPtr = std::shared_ptr<const RevokeDeleteAccountError>;

// Conversions of any ServiceError.
class ServiceErrorExtension {
public:
    // `error` itself when it is an AccountSdkError (or derived) held by a
    // shared handle; otherwise a new AccountSdkError that copies it.
    static AccountSdkErrorPtr ToAccountSdkError(const ServiceError& error);
    // Always a new copy.
    static std::shared_ptr<SendCodeSdkError> ToSendCodeSdkError(const ServiceError& error);
};
class BindServiceErrorExtension {
public:
    // Always new, code and message only (no trace id).
    static std::shared_ptr<BindAccountSdkError> ToBindAccountSdkError(const ServiceError& error);
};
// The others: always a new copy (code, message, trace id).
class LoginApiErrorExtensions {
public:
    static std::shared_ptr<LoginApiError> ToLoginApiError(const ServiceError& error);
};
class DeleteAccountErrorExtensions {
public:
    static std::shared_ptr<DeleteAccountError> ToDeleteAccountError(const ServiceError& error);
};
class RegisterAccountErrorExtensions {
public:
    static std::shared_ptr<RegisterAccountError> ToRegisterAccountError(const ServiceError& error);
};
class RetrieveAccountErrorExtensions {
public:
    static std::shared_ptr<RetrieveAccountError> ToRetrieveAccountError(const ServiceError& error);
};
class RevokeDeleteAccountErrorExtensions {
public:
    static std::shared_ptr<RevokeDeleteAccountError> ToRevokeDeleteAccountError(
        const ServiceError& error);
};

}  // namespace Quorvel::Sdk::Account
