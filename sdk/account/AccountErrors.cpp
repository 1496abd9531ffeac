/*
 * Builds the account module's named errors and converts errors from one type to another. The named
 * errors of AccountSdkError and BindAccountSdkError are fresh objects that the caller may change,
 * while those of LoginApiError and RevokeDeleteAccountError are function-local statics shared by
 * their callers. Conversions go through detail::CopyError, whose flag decides whether the trace id
 * survives; ToAccountSdkError first tries to return the object it was given.
 */
#include "sdk/account/AccountErrors.h"

namespace Quorvel::Sdk::Account {
namespace {

// Creates the object inside a shared_ptr, which is what later lets weak_from_this find an owner
// for an AccountSdkError. No trace id is set.
template <class E>
std::shared_ptr<E> Make(int code, const char* message) {
    return std::make_shared<E>(code, message);
}

}  // namespace

std::shared_ptr<AccountSdkError> AccountSdkError::LoginCancelled() {
    return Make<AccountSdkError>(-101, "取消登录");
}
std::shared_ptr<AccountSdkError> AccountSdkError::ProviderAuthCancelled() {
    // Same text as LoginCancelled but a different code, so the two are unequal: -1001 against
    // -101.
    return Make<AccountSdkError>(-1001, "取消登录");
}
std::shared_ptr<AccountSdkError> AccountSdkError::SwitchAccountFailed() {
    return Make<AccountSdkError>(-1200, "切换账号失败，请重新登录目标用户");
}
std::shared_ptr<AccountSdkError> AccountSdkError::BindCancelled() {
    return Make<AccountSdkError>(-3001, "取消绑定");
}
std::shared_ptr<AccountSdkError> AccountSdkError::LoginApiFailed() {
    return Make<AccountSdkError>(-3100, "API 登录失败，未知处理结果");
}
std::shared_ptr<AccountSdkError> AccountSdkError::InnerTokenExpired() {
    // AccountManager::OnLoginUserFailure compares against this code to decide whether to reopen
    // the login window, so changing 401 changes that path.
    return Make<AccountSdkError>(401, "登录令牌已过期");
}
std::shared_ptr<AccountSdkError> AccountSdkError::PackageNameInvalid() {
    return Make<AccountSdkError>(31000, "当前应用包名配置不正确，请检查后台与本地配置是否一致");
}
std::shared_ptr<AccountSdkError> AccountSdkError::GuestInvalid() {
    return Make<AccountSdkError>(32005, "游客账号无效");
}

std::shared_ptr<BindAccountSdkError> BindAccountSdkError::NoContent() {
    // The code survives conversion: a SendCodeSdkError made from this one still equals it, since
    // both compare as CommonSdkError with 9000.
    return Make<BindAccountSdkError>(9000, "输入内容不能为空");
}
std::shared_ptr<BindAccountSdkError> BindAccountSdkError::EmailInvalid() {
    return Make<BindAccountSdkError>(9001, "邮箱格式不正确");
}
std::shared_ptr<BindAccountSdkError> BindAccountSdkError::PhoneNumInvalid() {
    return Make<BindAccountSdkError>(9002, "手机号格式不正确");
}
std::shared_ptr<BindAccountSdkError> BindAccountSdkError::ActionCodeInvalid() {
    return Make<BindAccountSdkError>(9003, "验证码行为不正确");
}
std::shared_ptr<BindAccountSdkError> BindAccountSdkError::NoSuchBindInfo() {
    return Make<BindAccountSdkError>(9004, "未能找到绑定信息");
}
std::shared_ptr<BindAccountSdkError> BindAccountSdkError::NoPassword() {
    return Make<BindAccountSdkError>(9005, "密码不能为空");
}

std::shared_ptr<SendCodeSdkError> SendCodeSdkError::FromBindAccountSdkError(
    const BindAccountSdkError& error) {
    return detail::CopyError<SendCodeSdkError>(error, true);
}
std::shared_ptr<VerifyCodeSdkError> VerifyCodeSdkError::FromBindAccountSdkError(
    const BindAccountSdkError& error) {
    return detail::CopyError<VerifyCodeSdkError>(error, true);
}

const std::shared_ptr<const LoginApiError>& LoginApiError::AuthCancelled() {
    // Initialised on the first call, which C++ makes thread-safe, and kept until the program ends,
    // so the returned reference stays usable.
    static const std::shared_ptr<const LoginApiError> instance =
        Make<LoginApiError>(-1001, "第三方授权被取消");
    return instance;
}
const std::shared_ptr<const LoginApiError>& LoginApiError::AccessTokenExpired() {
    static const std::shared_ptr<const LoginApiError> instance =
        Make<LoginApiError>(401, "登录令牌已过期，请重新登录");
    return instance;
}
const std::shared_ptr<const LoginApiError>& LoginApiError::LimitOrBlocked() {
    static const std::shared_ptr<const LoginApiError> instance =
        Make<LoginApiError>(-3101, "登录失败，账号被限制或封禁");
    return instance;
}
const std::shared_ptr<const RevokeDeleteAccountError>& RevokeDeleteAccountError::RevokeCancelled() {
    static const std::shared_ptr<const RevokeDeleteAccountError> instance =
        Make<RevokeDeleteAccountError>(-1001, "用户取消了撤销账号删除操作");
    return instance;
}

AccountSdkErrorPtr ServiceErrorExtension::ToAccountSdkError(const ServiceError& error) {
    if (const auto* account = dynamic_cast<const AccountSdkError*>(&error)) {
        // The lock fails for an object without a shared owner, such as a temporary AccountSdkError
        // passed by reference. A handle to it would dangle, so the code falls through to a copy.
        if (AccountSdkErrorPtr self = account->weak_from_this().lock())
            return self;
    }
    return detail::CopyError<AccountSdkError>(error, true);
}
std::shared_ptr<SendCodeSdkError> ServiceErrorExtension::ToSendCodeSdkError(
    const ServiceError& error) {
    return detail::CopyError<SendCodeSdkError>(error, true);
}
std::shared_ptr<BindAccountSdkError> BindServiceErrorExtension::ToBindAccountSdkError(
    const ServiceError& error) {
    // Passing false matches the BindAccountSdkError constructor, which also leaves the trace id
    // out.
    return detail::CopyError<BindAccountSdkError>(error, false);
}
std::shared_ptr<LoginApiError> LoginApiErrorExtensions::ToLoginApiError(const ServiceError& error) {
    return detail::CopyError<LoginApiError>(error, true);
}
std::shared_ptr<DeleteAccountError> DeleteAccountErrorExtensions::ToDeleteAccountError(
    const ServiceError& error) {
    return detail::CopyError<DeleteAccountError>(error, true);
}
std::shared_ptr<RegisterAccountError> RegisterAccountErrorExtensions::ToRegisterAccountError(
    const ServiceError& error) {
    return detail::CopyError<RegisterAccountError>(error, true);
}
std::shared_ptr<RetrieveAccountError> RetrieveAccountErrorExtensions::ToRetrieveAccountError(
    const ServiceError& error) {
    return detail::CopyError<RetrieveAccountError>(error, true);
}
std::shared_ptr<RevokeDeleteAccountError>
RevokeDeleteAccountErrorExtensions::ToRevokeDeleteAccountError(const ServiceError& error) {
    // Copies even when the input already has this type, so the result is a different handle from
    // RevokeCancelled(); compare codes after converting.
    return detail::CopyError<RevokeDeleteAccountError>(error, true);
}

}  // namespace Quorvel::Sdk::Account
