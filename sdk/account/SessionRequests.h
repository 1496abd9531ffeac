#pragma once
// The requests of the signed-in session and of the code, reset and
// deletion operations, with the two code enums they send as integers.
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/AccountModels.h"
#include "sdk/account/AccountRequestBase.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/UserProfile.h"

namespace Quorvel::Sdk::Account {

// The purpose of a verification code.
enum class CodeAction : int {
    Login = 1,
    Signup = 2,
    BindEmail = 10,
    ChangePhone = 11,
    ChangePassword = 12,
    ConfirmPhone = 13,
    ConfirmEmail = 15,
    GuestBindEmail = 16,
    DeleteAccount = 17,
    LoginBindAccount = 18,
    ConfirmCurrentEmail = 21,
    ConfirmCurrentPhone = 22,
};

// Where a verification code is sent.
enum class CodeCategory : int { Phone = 1, Email = 2 };

// DELETE v1 /pc/permanently_delete, flags A T: chk_code, code_category.
class DeleteAccountRequest final : public detail::AccountRequest<DeleteAccountResultPtr> {
public:
    DeleteAccountRequest(std::string code, CodeCategory codeCategory);
    const std::string Code;
    const CodeCategory Category;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// GET v1 /app/account_agreement_info, flag A.
class GetAccountAgreementRequest final : public detail::AccountRequest<AccountAgreementModelPtr> {
public:
    GetAccountAgreementRequest();
};

// GET v1 /native/profile, flag T.
class GetUserProfileRequest final : public detail::AccountRequest<UserProfilePtr> {
public:
    GetUserProfileRequest();
};

// GET v3 /account/wechat_scan_ticket, flag A: an untyped JSON answer.
class GetWeChatScanTicketRequest final : public detail::AccountRequest<platform::Json> {
public:
    GetWeChatScanTicketRequest();
};

// POST v1 /account/change_password, flag A: account, chk_code,
// code_category, password (MD5 of the new one).
class PostRetrievePasswordRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostRetrievePasswordRequest(std::string account, const std::string& newPwd, std::string code,
                                CodeCategory codeCategory);
    const std::string Account;
    const std::string Password;  // the MD5 hex
    const std::string Code;
    const CodeCategory Category;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// POST v1 /native/verify_limits, flag A: quick_login.
//  - (quickFlag): flag T, the signed-in account's bearer and its refresh.
//  - (token): quick_login false, no flag T; its own header Authorization
//    "Bearer " + the token's access value, never refreshed.
class PostVerifyLimitRequest final : public detail::AccountRequest<LoginLimitStatusPtr> {
public:
    explicit PostVerifyLimitRequest(bool quickFlag);
    explicit PostVerifyLimitRequest(InnerTokenPtr token);

    bool HasToken() const override { return !Token; }
    std::shared_ptr<Core::ZeltoHeaders> Headers() override;

    const bool QuickFlag;
    const InnerTokenPtr Token;  // null in the quick-flag form

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// POST v1 /native/token_2_work_order, flag T: app_name, game_nickname,
// game_uid. No flow sends it.
class PostConsumerServiceUrlRequest final : public detail::AccountRequest<UrlModelPtr> {
public:
    PostConsumerServiceUrlRequest(std::string appName, std::string nickname, std::string uid);
    const std::string AppName;
    const std::string Nickname;
    const std::string Uid;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// POST v1 /native/heartbeat, flags D T.
class PostHeartbeatRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostHeartbeatRequest();
};

// "post" v1 /account/refresh_token, no flags (no app id, no bearer, never
// refreshed); parameters built once:
//  - (innerToken): client_id (the configured AppID), grant_type
//    "refresh_token", refresh_token;
//  - (inner, options): login_category, refresh_token;
//  - (inner, options, name): the same, then oauth_name.
class PostRefreshInnerTokenRequest final : public detail::AccountRequest<InnerTokenPtr> {
public:
    explicit PostRefreshInnerTokenRequest(const Core::IModelInnerToken& innerToken);
    PostRefreshInnerTokenRequest(const Core::IModelInnerToken& inner, const ILoginOptions& options);
    PostRefreshInnerTokenRequest(const Core::IModelInnerToken& inner, const ILoginOptions& options,
                                 const std::string& name);
};

// POST v1 /native/recall_delete, flags A T.
class PostRevokeDeleteAccountRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostRevokeDeleteAccountRequest();
};

// POST v1 /common/create_code, flags A T: account, code_action,
// code_category.
class PostSendSmsCodeRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostSendSmsCodeRequest(std::string account, CodeAction codeAction, CodeCategory codeCategory);
    const std::string Account;
    const CodeAction Action;
    const CodeCategory Category;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

// POST v1 /common/verify_code, flags A T: account, chk_code, code_action,
// code_category.
class PostVerifySmsCodeRequest final : public detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostVerifySmsCodeRequest(std::string account, std::string code, CodeAction codeAction,
                             CodeCategory codeCategory);
    const std::string Account;
    const std::string Code;
    const CodeAction Action;
    const CodeCategory Category;

protected:
    std::shared_ptr<Core::ZeltoParameters> BuildParameters() const override;
};

}  // namespace Quorvel::Sdk::Account
