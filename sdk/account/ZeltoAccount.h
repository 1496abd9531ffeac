#pragma once
// The account module's public surface for the game: ZeltoAccount (login
// with the SDK's window, logout, settings, the debug-log switch, WeChat
// mini-programs) and ZeltoAccount::API() for games with their own login
// screens (login objects run by ZeltoAccountAPI::Login).
//
// The guard: Login, Logout, OpenWechatMiniGame and ZeltoAccountAPI::Login
// throw std::logic_error "[ZeltoAccount] 请先调用核心模块初始化方法" until the
// SDK's set-up has finished (the only exception of the facade); the
// factories, DebugLog, Settings and API work at any time. Main thread.
#include <memory>

#include "sdk/account/AccountCallables.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/ApiAccountOps.h"
#include "sdk/account/ApiLogin.h"
#include "sdk/account/BindStatus.h"
#include "sdk/account/MiniGameConfig.h"

namespace Quorvel::Sdk::Account {

class ZeltoAccountAPI {
public:
    std::shared_ptr<ApiLoginWithPassword> CreateLoginWithPasswordFlow() const;
    std::shared_ptr<ApiLoginWithCode> CreateLoginWithCodeFlow() const;
    std::shared_ptr<ApiLoginWithGuest> CreateLoginWithGuestFlow() const;
    // Provider Unknown (-1).
    std::shared_ptr<ApiLoginWithProvider> CreateLoginWithProviderFlow() const;
    std::shared_ptr<ApiLoginWithToken> CreateLoginWithTokenFlow() const;

    // Guarded. The object's class picks the login; another class (or null)
    // fails with LoginApiError(-1, "不支持的登录方式"). An empty callable
    // answers nobody.
    void Login(const LoginApiClassPtr& apiClass, const LoginApiCallable& callable) const;

    std::shared_ptr<ApiRegisterWithPassword> CreateRegisterWithPasswordFlow() const;
    std::shared_ptr<ApiRetrieveWithCode> CreateRetrieveWithCodeFlow() const;
    std::shared_ptr<ApiBindWithCode> CreateBindWithCodeFlow() const;
    std::shared_ptr<ApiBindWithProvider> CreateBindWithProviderFlow() const;      // Unknown
    std::shared_ptr<ApiUnbindWithProvider> CreateUnbindWithProviderFlow() const;  // Unknown
    std::shared_ptr<ApiChangeBindWithCode> CreateChangeBindWithCodeFlow() const;
    std::shared_ptr<ApiDeleteAccountWithCode> CreateDeleteAccountWithCodeFlow() const;

    // Guarded forwarders to the account module.
    void RegisterAccount(const RegisterApiClassPtr& apiClass, const RegisterCallable& callable) const;
    void RetrieveAccount(const RetrieveApiClassPtr& apiClass, const RetrieveCallable& callable) const;
    void Bind(const std::shared_ptr<ApiBindWithCode>& apiClass, BindCallable callable) const;
    void Bind(const std::shared_ptr<ApiBindWithProvider>& apiClass, BindCallable callable) const;
    // Verifies the object's code with VerifyAccount (2).
    void ChangeBindVerify(const std::shared_ptr<ApiChangeBindWithCode>& apiClass,
                          VerifyCodeCallable callable) const;
    void Unbind(const std::shared_ptr<ApiUnbindWithProvider>& apiClass, UnbindCallable callable) const;
    void DeleteAccount(const std::shared_ptr<ApiDeleteAccountWithCode>& apiClass,
                       DeleteAccountCallable callable) const;
    void RevokeDeleteAccount(RevokeDeleteAccountCallable callable) const;
};

// The binding facade: the binding status of the signed-in user (guarded).
class AccountBind {
public:
    static AccountBind& Instance();
    void FetchBindInfo(BindStatusCallable callable) const;
};

class ZeltoAccount {
public:
    static constexpr const char* Version = "2.6.6";

    ZeltoAccount() = delete;
    static ZeltoAccountAPI& API();
    // The account module's Info and Warning lines (Logger::Enable).
    static bool DebugLog();
    static void SetDebugLog(bool enable);
    static AccountSettings& Settings();
    static AccountBind& Bind() { return AccountBind::Instance(); }

    // Guarded: one login at a time; agreements, server configuration, then
    // the stored token, the automatic guest login or the login window.
    static void Login(LoginCallable callable);
    // Guarded; acts only while a session token exists.
    static void Logout();
    static void OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config);
};

}  // namespace Quorvel::Sdk::Account
