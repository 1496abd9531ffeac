/*
 * Holds the current account and runs login, account switching, logout and token refresh. A Login
 * overload stores its callable and starts a flow in loginService; the flow answers through the
 * observer reactions installed by Initialize, which update the token, profile, storage and history
 * before they post notifications and answer the callable. OnCompleted closes a flow by clearing
 * the flag and callables, or reopens the login window when the saved token had expired. Initialize
 * has to run before the other operations, because it fetches the modules and connects the
 * reactions.
 */
#include "sdk/account/AccountManager.h"

#include <stdexcept>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/TokenCipher.h"
#include "platform/engine/Player.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/JWTHelper.h"
#include "sdk/account/Logger.h"
#include "sdk/account/SealedTokenStore.h"
#include "sdk/account/TokenVault.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

// Account state is the main thread's: the flows' callbacks enter here.
void CheckMainThread() {
#ifndef NDEBUG
    // Present in debug builds alone, so release code cannot rely on it to stop a call. HasCurrent
    // comes first so that Current() is not asked for when there is no player.
    if (platform::Player::HasCurrent() && !platform::Player::Current().MainThread().IsMainThread())
        throw std::logic_error("account state touched off the main thread");
#endif
}

void Post(const char* name) {
    Core::NotificationCenter::Default().Post(std::string(name));
}

}  // namespace

std::string ToString(LoginFlowType type) {
    switch (type) {
        case LoginFlowType::UIFlow:
            return "UIFlow";
        case LoginFlowType::AutoTokenFlow:
            return "AutoTokenFlow";
        case LoginFlowType::AutoGuestFlow:
            return "AutoGuestFlow";
        case LoginFlowType::SwitchFromInnerTokenFlow:
            return "SwitchFromInnerTokenFlow";
        case LoginFlowType::ApiPasswordFlow:
            return "ApiPasswordFlow";
        case LoginFlowType::ApiCodeFlow:
            return "ApiCodeFlow";
        case LoginFlowType::ApiProviderFlow:
            return "ApiProviderFlow";
        case LoginFlowType::ApiInnerTokenFlow:
            return "ApiInnerTokenFlow";
    }
    // Reached by a value without a case above, for instance one cast from an integer: 99 with no
    // such enumerator gives "99".
    return std::to_string(static_cast<int>(type));
}

// ExtraData is created once; in this file logins write keys into it and logout empties it in
// place, so a handle kept by a caller sees the changes.
AccountManager::AccountManager()
    : ExtraData(std::make_shared<platform::Json>(platform::Json::object())),
      loginService(loginRecord) {}

// The app id and service target are part of the key, so tokens of different apps or targets do not
// overwrite each other. Without a configuration both parts are empty and the key is
// "--InnerToken". Changing the format makes tokens stored under the old key unreachable.
std::string AccountManager::KInnerTokenKey() const {
    return platform::Format("{0}-{1}-InnerToken", configuration_ ? configuration_->AppID() : "",
                            configuration_ ? Core::ToString(configuration_->SdkServiceTarget())
                                           : "");
}

// The order matters: modules first, then reactions, then services, and the saved token last.
void AccountManager::Initialize() {
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    dataStorage_ = registry.Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    localization_ =
        registry.Get<Core::IRegisterLocalization>(Core::ServiceIdentifier::Localization);
    platformInfo_ = registry.Get<Core::IRegisterNativePlatformInfo>(
        Core::ServiceIdentifier::NativePlatformInfo);
    // The handler captures this, so the registration must not outlast the manager.
    Core::NotificationCenter::Default().AddObserver(
        serverConfigObserver_, Core::NotificationSdkKeys::ServerConfigUpdated,
        [this](const Core::AppServerConfigPtr& config) { OnServerConfigUpdated(config); });
    if (localization_)
        localization_->LoadStringsFromResources("account_ui_i18n");
    // Reactions go in before the services initialise, so an event raised during their start
    // already finds its handler.
    InstallLoginReactions();
    InstallLogoutReaction();
    InstallBindReactions();
    loginService.Initialize();
    loginRecord.Initialize();
    logoutService.Initialize();
    registerService.Initialize();
    retrieveService.Initialize();
    deleteAccountService.Initialize();
    bindService.Initialize();
    // The heartbeat starts for the Mainland target alone; without a configuration it is not
    // started.
    if (configuration_ && configuration_->SdkServiceTarget() == Core::ServiceTarget::Mainland)
        heartbeatService.Initialize();
    // Needs configuration_ for the key and dataStorage_ for the value, both set above. A null
    // result means that the next login cannot use the automatic token path.
    CurrentInnerToken = LoadInnerToken();
}

// Returns null, meaning not logged in, when there is no storage, no entry, an entry that cannot be
// opened, or one that does not parse.
InnerTokenPtr AccountManager::LoadInnerToken() {
    if (!dataStorage_)
        return nullptr;
    const StoredToken stored = ReadStoredToken(*dataStorage_, KInnerTokenKey());
    switch (stored.kind) {
        case StoredToken::Kind::None:
            return nullptr;
        case StoredToken::Kind::Unopened:
            Logger::Warning("读取内部令牌失败：存储的令牌无法解密，按未登录处理");
            return nullptr;
        case StoredToken::Kind::Sealed:
        case StoredToken::Kind::Plain:
            break;
    }
    try {
        // Conversion from JSON throws when the stored object does not fit, and the catch below
        // turns that into a null result instead of stopping Initialize.
        auto token = std::make_shared<const InnerToken>(stored.object.get<InnerToken>());
        if (stored.kind == StoredToken::Kind::Plain) {
            // A plain token of an earlier version: keep it sealed from now on.
            CurrentInnerToken = token;
            // StoreInnerToken writes CurrentInnerToken, not a parameter, which is why the member
            // is assigned first.
            StoreInnerToken();
        }
        return token;
    } catch (const std::exception&) {
        Logger::Warning("读取内部令牌失败：存储的令牌格式不正确，按未登录处理");
        return nullptr;
    }
}

void AccountManager::StoreInnerToken() {
    // A null token leaves the stored entry as it is; in this file the entry is deleted by the
    // logout reaction.
    if (!dataStorage_ || !CurrentInnerToken)
        return;
    // Without a key the token stays in memory; nothing plain is left at rest.
    WriteStoredToken(*dataStorage_, KInnerTokenKey(), Core::EncodeJson(*CurrentInnerToken));
}

// Connects the login flow to the manager. The handlers capture this and share userLoginCallable_
// and isLoginStartFlag_, which OnCompleted clears, so the callable has to be answered before that
// event.
void AccountManager::InstallLoginReactions() {
    auto& o = loginService.Observer;
    o.OnLoginStart = [this](LoginFlowType flow) {
        CheckMainThread();
        Logger::Info("登录流程开始，当前登录流程为：" + ToString(flow));
        // Raised when the service reports the start, not inside Login; from here on
        // RefuseWhileRunning turns further logins away.
        isLoginStartFlag_ = true;
    };
    o.OnCancelledFromUI = [this] {
        Logger::Info("登录流程被取消");
        // Answers the game but leaves the flag and the callable in place; clearing them is the job
        // of OnCompleted.
        if (userLoginCallable_)
            userLoginCallable_->InvokeLoginFailure(AccountSdkError::LoginCancelled());
    };
    o.OnLoginAccountFinishFromUI = [this](const std::string& account) {
        Logger::Info("账号通过 UI 界面登录成功 - " + account);
        loginRecord.AddAccount(account);
    };
    o.OnLoginInnerBeginAction = [] {
        Logger::Info("开始内部登录环节");
        Post(kWillInnerLogin);
    };
    o.OnLoginInnerSuccess = [this](const InnerTokenPtr& token) {
        CheckMainThread();
        Logger::Info("内部登录流程成功");
        // The token becomes current before the user stage has succeeded, and goes into the login
        // history as well. The storage entry read by LoadInnerToken is written later, in
        // OnLoginUserSuccess.
        CurrentInnerToken = token;
        loginRecord.SaveOrUpdateInnerToken(token);
        AccountAgreementManager::Instance().UpdatePrivacyFromServerAsync();
        Post(kInnerLoginSuccess);
    };
    // Logs and notifies without answering the callable, which is left to OnLoginUserFailure.
    o.OnLoginInnerFailure = [](const Core::ServiceError& error) {
        Logger::Info(
            platform::Format("内部登录流程失败 - {0} - {1}", error.Code(), error.Message()));
        Post(kInnerLoginFailure);
    };
    o.OnIntoVerifyInnerTokenFlow = [] {
        Logger::Info("开始验证内部 Token 环节");
        Post(kWillVerifyLimit);
    };
    o.OnLoginUserSuccess = [this](const AccessTokenPtr& token, const UserProfilePtr& profile) {
        OnLoginUserSuccess(token, profile);
    };
    o.OnLoginUserFailure = [this](bool isAPI, const Core::ServiceError& error) {
        OnLoginUserFailure(isAPI, error);
    };
    o.OnSwitchAccountSuccess = [this](const InnerTokenPtr& innerToken,
                                      const AccessTokenPtr& accessToken,
                                      const UserProfilePtr& profile) {
        OnSwitchAccountSuccess(innerToken, accessToken, profile);
    };
    o.OnSwitchAccountFailure = [this](const Core::ServiceError& error) {
        Logger::Info(
            platform::Format("切换目标账号失败: {0} - {1}", error.Code(), error.Message()));
        // The current token and profile are not touched here, so after a failed switch this
        // handler leaves the previous account in place.
        if (switchAccountCallable_)
            switchAccountCallable_->InvokeFailure(error);
    };
    o.OnForedBindPhoneHandler = [this](const std::string& bindCode,
                                       std::function<void(const LoginResultPtr&)> continuation) {
        Logger::Info("需要强制绑定手机号");
        // Saved before the window opens, so that a binding result arriving at once finds the
        // continuation. It carries the login result that lets the paused flow go on.
        foredBindLoginResultAction_ = std::move(continuation);
        bindService.OpenForedPhoneNumberUI(bindCode);
    };
    o.OnCompleted = [this] { OnCompleted(); };
}

// State is cleared when the service reports completion, not when Logout is called, so code that
// runs in between may still see the old account.
void AccountManager::InstallLogoutReaction() {
    logoutService.Observer.OnLogoutCompleted = [this] {
        CurrentInnerToken = nullptr;
        CurrentUserProfile = nullptr;
        *ExtraData = platform::Json::object();
        // Without this, the next Initialize would load the token and treat the account as logged
        // in. The login history is not touched here.
        if (dataStorage_)
            dataStorage_->DeleteKey(KInnerTokenKey());
        Logger::Info("当前账号已登出");
    };
}

void AccountManager::OnLoginUserSuccess(const AccessTokenPtr& token,
                                        const UserProfilePtr& profile) {
    CheckMainThread();
    Logger::Info("用户登录流程成功");
    CurrentUserProfile = profile;
    // Runs before the record is saved below, so that the profile stored in the history already
    // carries the login category of the token.
    if (profile && CurrentInnerToken)
        profile->UpdateLoginCategory(CurrentInnerToken->Category());
    StoreInnerToken();
    loginRecord.SaveOrUpdateLoginRecord(CurrentInnerToken, CurrentUserProfile);
    // A null profile leaves the values of an earlier login in ExtraData.
    if (profile) {
        (*ExtraData)["nppa_status"] = static_cast<std::int32_t>(profile->NppaStatus);
        (*ExtraData)["adult"] = profile->IsAdult;
        (*ExtraData)["remain_time"] = static_cast<std::int64_t>(profile->RemainTime);
    }
    // Posted after the state is saved and before the callable is answered, so observers and the
    // game both read the new account.
    Post(kLoginSuccess);
    if (userLoginCallable_)
        userLoginCallable_->InvokeLoginSuccess(token, profile);
}

void AccountManager::OnLoginUserFailure(bool isAPI, const Core::ServiceError& error) {
    CheckMainThread();
    Logger::Info(platform::Format("用户登录流程失败 - {0} - {1}", error.Code(), error.Message()));
    const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
    // Compares by code alone. A 401 with isAPI false sets the retry flag and returns without a
    // notification or an answer, since OnCompleted will reopen the window for the same callable.
    // The same 401 with isAPI true is reported below as a normal failure, because an API login has
    // no window to fall back to.
    if (*converted == *AccountSdkError::InnerTokenExpired() && !isAPI) {
        retryLoginFromUI_ = true;
        return;
    }
    Post(kLoginFailure);
    if (userLoginCallable_)
        userLoginCallable_->InvokeLoginFailure(converted);
}

void AccountManager::OnCompleted() {
    CheckMainThread();
    Logger::Info("登录流程结束");
    if (retryLoginFromUI_) {
        // Without the localization module the key itself is logged.
        Logger::Info(localization_ ? localization_->GetLocalizedString("account.message.account.expired")
                                   : std::string("account.message.account.expired"));
        // Cleared before the window opens; left set, the next completion would reopen it again
        // instead of ending the login.
        retryLoginFromUI_ = false;
        // The login window reopens for the same callable; the flags stay.
        loginService.ExecuteFromUI(true);
        return;
    }
    isLoginStartFlag_ = false;
    // Dropping the callables marks the end of the flow: later events find null and answer nobody,
    // and a null switchAccountCallable_ allows the next switch.
    userLoginCallable_ = nullptr;
    switchAccountCallable_ = nullptr;
}

// Saves the new account before answering, so the success action already sees it as current. Unlike
// OnLoginUserSuccess, it answers switchAccountCallable_ and posts no login notification.
void AccountManager::OnSwitchAccountSuccess(const InnerTokenPtr& innerToken,
                                            const AccessTokenPtr& accessToken,
                                            const UserProfilePtr& profile) {
    CheckMainThread();
    Logger::Info("切换目标账号成功");
    CurrentInnerToken = innerToken;
    CurrentUserProfile = profile;
    StoreInnerToken();
    loginRecord.SaveOrUpdateLoginRecord(CurrentInnerToken, CurrentUserProfile);
    if (switchAccountCallable_)
        switchAccountCallable_->InvokeSuccess(accessToken);
}

// True tells the caller to return at once. The Login overloads ask before they replace
// userLoginCallable_, so a refused login leaves the running one with its own callable.
bool AccountManager::RefuseWhileRunning() const {
    CheckMainThread();
    if (!isLoginStartFlag_)
        return false;
    Logger::Warning("已有登录正在进行中，请等待完成。");
    return true;
}

void AccountManager::Login(LoginCallable callable) {
    if (RefuseWhileRunning())
        return;
    auto& agreements = AccountAgreementManager::Instance();
    // A changed agreement ends the current session before the login goes on; with no token Logout
    // does nothing, and the status update still follows.
    if (agreements.CheckIsAgreementUpdate()) {
        Logout();
        agreements.UpdatedPrivacyStatus();
    }
    // Starts directly when there is no configuration to fetch or it is already up to date.
    // Otherwise StartLogin waits for the fetch and runs from its callback, with a copy of the
    // callable.
    if (!configuration_ || configuration_->IsUpdated()) {
        StartLogin(std::move(callable));
        return;
    }
    // The login goes on whether or not the fetch succeeds.
    configuration_->FetchServerConfig(Core::ResultCallable<Core::AppServerConfigPtr>(
        [this, callable](const Core::AppServerConfigPtr&) { StartLogin(callable); },
        [this, callable](const Core::ServiceError&) { StartLogin(callable); }));
}

void AccountManager::StartLogin(LoginCallable callable) {
    CheckMainThread();
    // Stored before the flow starts, because the flow may report back during the Execute call.
    userLoginCallable_ = std::make_shared<const LoginCallable>(std::move(callable));
    // The order sets the priority: a saved token wins over guest login, and the window comes last.
    // With no token and automatic guest enabled, Overseas logs in as a guest while Mainland opens
    // the window.
    if (CurrentInnerToken) {
        loginService.ExecuteAutoFromInner();
    } else if (AccountSettings::Instance().AutoGuestEnabled() && configuration_ &&
               configuration_->SdkServiceTarget() == Core::ServiceTarget::Overseas) {
        loginService.ExecuteAutoFromGuest();
    } else {
        loginService.ExecuteFromUI(false);
        return;  // the automatic guest switch keeps its value
    }
    // Reached after a token or guest start. Once that account logs out, the next Login opens the
    // window instead of creating a guest session, unless the setting is enabled again.
    AccountSettings::Instance().DisableAutoGuest();
}

void AccountManager::Login(std::shared_ptr<ApiLoginWithPassword> api,
                           const LoginApiCallable& callable) {
    if (RefuseWhileRunning())
        return;
    // Wappable turns the API callable into the common type, so the reactions need not know which
    // kind of login is running; its failure action converts the error back to a LoginApiError.
    userLoginCallable_ = std::make_shared<const LoginCallable>(callable.Wappable());
    loginService.ExecuteApiFromPassword(std::move(api));
}

void AccountManager::Login(std::shared_ptr<ApiLoginWithCode> api, const LoginApiCallable& callable) {
    if (RefuseWhileRunning())
        return;
    userLoginCallable_ = std::make_shared<const LoginCallable>(callable.Wappable());
    loginService.ExecuteApiFromCode(std::move(api));
}

void AccountManager::Login(std::shared_ptr<ApiLoginWithProvider> api,
                           const LoginApiCallable& callable) {
    if (RefuseWhileRunning())
        return;
    userLoginCallable_ = std::make_shared<const LoginCallable>(callable.Wappable());
    loginService.ExecuteApiFromProvider(std::move(api));
}

// The api argument is unnamed because it serves to select this overload; nothing in it is read.
void AccountManager::Login(std::shared_ptr<ApiLoginWithGuest>, const LoginApiCallable& callable) {
    if (RefuseWhileRunning())
        return;
    userLoginCallable_ = std::make_shared<const LoginCallable>(callable.Wappable());
    loginService.ExecuteApiFromGuest();
}

// Accepts a token just for an account known on this device: its subject must match the current
// token or one in the login history. The api handle must not be null, since its Token is read at
// once.
void AccountManager::Login(std::shared_ptr<ApiLoginWithToken> api,
                           const LoginApiCallable& callable) {
    if (RefuseWhileRunning())
        return;
    const std::string sub = JWTHelper::GetSubValue(api->Token);
    if (!sub.empty()) {
        userLoginCallable_ = std::make_shared<const LoginCallable>(callable.Wappable());
        // With no current token the left side is an empty string, which cannot equal sub, as that
        // was checked to be non-empty.
        if ((CurrentInnerToken ? CurrentInnerToken->Sub() : std::string()) == sub) {
            loginService.ExecuteApiFromInnerToken(std::move(api), CurrentInnerToken);
            return;
        }
        for (const auto& record : loginRecord.GetLoginRecords()) {
            if (record->Token && record->Token->Sub() == sub) {
                // The matching history token becomes current before the flow starts, so later
                // steps such as StoreInnerToken work on that account. The first match wins, and
                // records without a token are skipped.
                CurrentInnerToken = record->Token;
                loginService.ExecuteApiFromInnerToken(std::move(api), CurrentInnerToken);
                return;
            }
        }
        Logger::Warning("没有找到指定的 Sub = " + sub + " 的登录记录");
    }
    // No flow starts on this path, so no reaction will answer. The stored callable is dropped and
    // the game's own one is answered directly.
    userLoginCallable_ = nullptr;
    callable.InvokeLoginFailure(LoginApiError::AccessTokenExpired());
    isLoginStartFlag_ = false;
}

// Looks up by profile id, while the token login above looks up by subject; the two identifiers are
// not interchangeable.
void AccountManager::SwitchAccount(const std::string& uid,
                                   Core::ResultCallable<AccessTokenPtr> callable) {
    for (const auto& record : loginRecord.GetLoginRecords()) {
        if (record->Profile && record->Profile->ID == uid) {
            SwitchAccount(record->Token, std::move(callable));
            return;
        }
    }
    Logger::Warning("没有找到 uid = " + uid + " 的登录记录");
    Core::AnswerFailure(callable, AccountSdkError(-1, "没有找到目标登录记录"));
}

void AccountManager::SwitchAccount(InnerTokenPtr token,
                                   Core::ResultCallable<AccessTokenPtr> callable) {
    CheckMainThread();
    // The stored pointer doubles as the running marker. It is non-null even for a callable without
    // actions, and OnCompleted resets it; isLoginStartFlag_ is not consulted here.
    if (switchAccountCallable_) {
        Logger::Warning("已有切换账号正在进行中，请等待完成。");
        return;
    }
    switchAccountCallable_ =
        std::make_shared<const Core::ResultCallable<AccessTokenPtr>>(std::move(callable));
    loginService.ExecuteSwitchFromInnerToken(std::move(token));
}

// Without a token the service is not started, so the logout reaction does not run either.
void AccountManager::Logout() {
    if (!CurrentInnerToken)
        return;
    logoutService.Execute();
}

void AccountManager::RefreshInnerToken(Core::ResultCallable<> callable) {
    // A local handle keeps the token used for the request the same one that passed the check, even
    // if the member is replaced meanwhile.
    const InnerTokenPtr current = CurrentInnerToken;
    if (!current) {
        Core::AnswerFailure(callable, *AccountSdkError::InnerTokenExpired());
        return;
    }
    if (!network_) {
        Core::AnswerFailure(callable, AccountSdkError(-1, "网络模块未集成"));
        return;
    }
    // The success handler captures this, so the manager must still exist when the reply arrives;
    // the callable is captured as a copy.
    network_->Send<InnerTokenPtr>(
        std::make_shared<PostRefreshInnerTokenRequest>(*current),
        Core::ResultCallable<InnerTokenPtr>(
            [this, callable](const InnerTokenPtr& token) {
                // A reply without a usable token counts as a failure, and the current token stays
                // in place instead of being overwritten by an empty one.
                if (!token || token->Value().empty()) {
                    Logger::Warning("刷新 InnerToken 失败 - -1 - 服务端返回数据为空");
                    Core::AnswerFailure(callable, AccountSdkError(-1, "服务端返回数据为空"));
                    return;
                }
                Logger::Info("刷新 InnerToken 成功");
                CurrentInnerToken = token;
                // Has to follow the assignment, since it writes CurrentInnerToken. The answer
                // comes last, so the game's action already finds the new token stored.
                StoreInnerToken();
                loginRecord.SaveOrUpdateInnerToken(token);
                Core::AnswerSuccess(callable);
            },
            [callable](const Core::ServiceError& error) {
                // A failed refresh leaves the session as it is; even a 401 is just passed on and
                // logs nobody out.
                Logger::Warning(platform::Format("刷新 InnerToken 失败 - {0} - {1}", error.Code(),
                                                 error.Message()));
                Core::AnswerFailure(callable, error);
            }));
}

void AccountManager::UpdateLoginOptions(const std::vector<Core::AppAuthItem>& items) {
    // The list is rebuilt from scratch, so an option the server has switched off disappears. The
    // order follows the server's items.
    CurrentLoginOptions.clear();
    std::string names;
    for (const auto& item : items) {
        if (!item.Enable)
            continue;
        CurrentLoginOptions.push_back(LoginOptions::From(item.Category));
        // The separator goes in front of the second name onwards: two enabled options A and B give
        // "A, B", and none gives an empty pair of brackets in the log.
        names += (names.empty() ? "" : ", ") + CurrentLoginOptions.back()->ToString();
    }
    Logger::Info("当前开启了 [" + names + "] 登录渠道");
}

void AccountManager::OnServerConfigUpdated(const Core::AppServerConfigPtr& config) {
    // A null configuration counts as an empty list, which removes the login options.
    UpdateLoginOptions(config ? config->AuthItems : std::vector<Core::AppAuthItem>{});
    AccountSettings::Instance().Update(config.get());
}

std::vector<LoginHistoryRecord::RecordView> AccountManager::GetLocalRecords() const {
    return loginRecord.GetLoginRecords();
}

// Finds the record by profile id but removes it by the subject of its token, so a record without a
// token is passed over. An unknown uid changes nothing.
void AccountManager::RemoveRecord(const std::string& uid) {
    for (const auto& record : loginRecord.GetLoginRecords()) {
        if (record->Profile && record->Profile->ID == uid && record->Token) {
            loginRecord.RemoveLoginRecord(record->Token->Sub());
            // Leaves right after the removal, because the list being walked may have changed.
            return;
        }
    }
}

}  // namespace Quorvel::Sdk::Account
