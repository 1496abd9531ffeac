/*
 * Answers the user-centre page from the registered services and sends account results two ways: to
 * the page through the caller's NativeResultCallable, and to the game through _Observer. A request
 * with a callback id is checked first and refused at once if it cannot run; otherwise the account
 * service receives it with lambdas that report the outcome. _IsGuest carries over between
 * requests, so that a guest becoming a full account is noticed by a bind or by a profile update.
 * SetObserver has to come before the page opens, or the opening is told to the former observer or
 * to none.
 */
#include "sdk/account/usercenter/CommonUserCenterHandlerImpl.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "platform/base/Format.h"
#include "platform/base/ServerUrl.h"
#include "platform/base/Text.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/usercenter/UserCenterLogger.h"
#include "sdk/account/usercenter/UserCenterSettings.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::UserCenter {
namespace {

using Account::AccountProviders;

std::string ErrorText(const Core::ServiceError& error) {
    return platform::Format("{0} - {1}", error.Code(), error.Message());
}

// The callable may be null and its action may be empty. Both tests are needed, since calling an
// empty std::function throws std::bad_function_call.
void ReportSuccess(const NativeResultCallable* callable, const std::string& callbackId) {
    if (callable && callable->OnSuccessAction)
        callable->OnSuccessAction(callbackId);
}

void ReportFailure(const NativeResultCallable* callable, const std::string& callbackId,
                   const Core::ServiceError& error) {
    if (callable && callable->OnErrorAction)
        callable->OnErrorAction(callbackId, error);
}

// The page's provider names, exactly (lower case).
std::optional<AccountProviders> ProviderOfName(const std::string& name) {
    // Compared exactly, so "Google" finds nothing and BindProviderAccount refuses it with -100. A
    // new provider needs a row here before the page can bind it.
    static const std::pair<const char*, AccountProviders> kNames[] = {
        {"facebook", AccountProviders::Facebook}, {"twitter", AccountProviders::Twitter},
        {"google", AccountProviders::Google},     {"apple", AccountProviders::Apple},
        {"wechat", AccountProviders::WeChat},     {"qq", AccountProviders::QQ},
        {"taptap", AccountProviders::TapTap},     {"douyin", AccountProviders::Douyin},
    };
    for (const auto& [text, provider] : kNames)
        if (name == text)
            return provider;
    return std::nullopt;
}

std::string AsciiLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char of a non-ASCII byte may be negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "scheme://host[:port]" of an address, for log lines.
std::string Origin(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return url.substr(0, url.find_first_of("/?#"));
    const auto end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// Code -1 sets an unavailable account module apart from the -100 used below for requests refused
// because of the id or provider name they carry.
const Core::ServiceError kNoAccountModule(-1, "账号模块未集成");

}  // namespace

CommonUserCenterHandlerImpl::CommonUserCenterHandlerImpl() {
    auto& registry = Core::ModuleRegister::Service();
    // The three services are looked up once and kept, so one registered after this constructor is
    // not picked up. Each may be null, and the methods below test before use.
    _Configuration = registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    _PlatformInfo = registry.Get<Core::IRegisterNativePlatformInfo>(Core::ServiceIdentifier::NativePlatformInfo);
    _AccountService = registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    auto& center = Core::NotificationCenter::Default();
    // Both callbacks hold this, so the handler must stay at its address while it observes.
    center.AddObserver(pageObserver_, _OpenUserCenterNotificationKey, [this] { OnPageOpened(); });
    center.AddObserver(pageObserver_, _CloseUserCenterNotificationKey, [this] { OnPageClosed(); });
}

Account::AccountService* CommonUserCenterHandlerImpl::Accounts() const {
    // dynamic_cast of a null pointer gives null, so one test of the result covers both an
    // unregistered service and one of another class. A non-null result also proves that
    // _AccountService is set.
    return dynamic_cast<Account::AccountService*>(_AccountService.get());
}

void CommonUserCenterHandlerImpl::OnPageOpened() {
    Logger::Info("个人中心页面即将打开");
    if (_AccountService) {
        // Sets the starting value that UpdateUserProfile later compares with. Without a profile
        // the former value stays. It is taken before the observer runs, so it reflects the account
        // as the page opens.
        if (const auto profile = _AccountService->Profile())
            _IsGuest = profile->IsGuest();
    }
    if (_Observer)
        _Observer->OnOpenUserCenter();
}

void CommonUserCenterHandlerImpl::OnPageClosed() {
    Logger::Info("个人中心页面已经关闭");
    if (_Observer)
        _Observer->OnUserCenterClosed();
}

std::string CommonUserCenterHandlerImpl::BaseUrl() const {
    if (!_Configuration)
        return "";
    // Get() returns a temporary copy of the hosts and For() a reference into it. Returning
    // std::string by value copies the text before the temporary ends; returning or keeping the
    // reference would leave it dangling.
    return UserCenterSettings::Get().For(_Configuration->SdkServiceTarget(), _Configuration->Environment());
}

std::string CommonUserCenterHandlerImpl::GetUrl() {
    const bool mainland = _Configuration && _Configuration->SdkServiceTarget() == Core::ServiceTarget::Mainland;
    // Unlike the services kept by the constructor, localization is looked up on each call, so the
    // address carries the language current at that moment.
    auto localization =
        Core::ModuleRegister::Service().Get<Core::IRegisterLocalization>(Core::ServiceIdentifier::Localization);
    const std::string language = localization ? localization->CurrentLanguageCode() : "";
    const std::string channel = _Configuration ? _Configuration->Channel() : "";
    // Language and channel are free text and are escaped so that a "&" or "=" in them cannot start
    // another parameter. An Overseas target with language "en" and channel "store" ends in
    // "?isMainland=false&language=en&channel=store". Without a configuration the base is empty and
    // only the path and query remain.
    const std::string url = BaseUrl() + "/game-user-center/home?isMainland=" + (mainland ? "true" : "false") +
                            "&language=" + platform::EscapeDataString(language) +
                            "&channel=" + platform::EscapeDataString(channel);
    Logger::Info("个人中心 Web 地址: " + url);
    return url;
}

std::optional<std::string> CommonUserCenterHandlerImpl::GetCurrentTokenValue() {
    const auto token = _AccountService ? _AccountService->InnerToken() : nullptr;
    if (!token)
        return std::nullopt;
    const std::string base = BaseUrl();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool https = base.rfind("https://", 0) == 0;
    const bool developLocal = _Configuration &&
                              _Configuration->Environment() == Core::ServiceEnvironment::DevelopLocal &&
                              base.rfind("http://", 0) == 0 && platform::IsAllowedServerUrl(base);
    if (!https && !developLocal) {
        Logger::Warning("个人中心页面地址不是配置的安全地址，不提供登录令牌: " + Origin(base));
        return std::nullopt;
    }
    return token->Value();
}

std::string CommonUserCenterHandlerImpl::GetWebConfig() {
    const auto signedIn = _AccountService ? _AccountService->Profile() : nullptr;
    auto accounts = platform::OrderedJson::array();
    if (const auto* service = Accounts()) {
        for (const auto& profile : service->GetLocalRecord()) {
            if (!profile)
                continue;
            const auto option = Account::LoginOptions::From(profile->LoginCategory);
            // typeid compares the exact class, so an option class derived from one of these two
            // would not count. For email and phone logins the title is the account text itself,
            // for other non-guest logins the correlated name; a guest record is titled "guest"
            // whatever its login option.
            const bool byText = typeid(*option) == typeid(Account::OptionEmailLogin) ||
                                typeid(*option) == typeid(Account::OptionPhoneLogin);
            accounts.push_back(platform::OrderedJson{
                {"id", profile->ID},
                {"title", profile->IsGuest() ? "guest" : byText ? profile->Account : profile->CorrelatedName},
                {"identity", AsciiLower(option->Name())},
                {"current", signedIn != nullptr && signedIn->UserID() == profile->ID}});
        }
    }
    platform::OrderedJson config{{"clientID", _Configuration ? _Configuration->AppID() : ""},
                                 {"accounts", accounts},
                                 {"deviceModel", _PlatformInfo ? _PlatformInfo->DeviceModel() : ""}};
    // Without a signed-in profile the key is left out altogether rather than sent empty, and no
    // account is marked as current.
    if (signedIn)
        config["gameRoleId"] = signedIn->UserID();
    return config.dump(2);
}

void CommonUserCenterHandlerImpl::SwitchAccount(const std::string& callbackId, const std::string& id,
                                                const NativeResultCallable* callable) {
    Logger::Info("个人中心调用了 - 切换账号: callbackId=" + callbackId + ", id=" + id);
    auto* service = Accounts();
    if (!service) {
        ReportFailure(callable, callbackId, kNoAccountModule);
        return;
    }
    // The id must belong to a local record and differ from the signed-in user. Both refusals use
    // -100, so only the message tells them apart, and neither reaches the account service.
    const auto records = service->GetLocalRecord();
    const bool known = std::any_of(records.begin(), records.end(),
                                   [&](const auto& profile) { return profile && profile->ID == id; });
    if (!known) {
        Logger::Error("个人中心切换账号失败: id=" + id + " 不存在");
        ReportFailure(callable, callbackId, Core::ServiceError(-100, "账号不存在"));
        return;
    }
    const auto signedIn = _AccountService->Profile();
    if (signedIn && signedIn->UserID() == id) {
        Logger::Error("个人中心切换账号失败: id=" + id + " 是当前账号");
        ReportFailure(callable, callbackId, Core::ServiceError(-100, "当前账号"));
        return;
    }
    // Copied because the result lambdas may run after this method has returned, when the caller's
    // callable may no longer exist. A null callable becomes an empty one, which the Report
    // functions pass over.
    const NativeResultCallable answer = callable ? *callable : NativeResultCallable{};
    service->SwitchAccount(
        id, Core::ResultCallable<Account::AccessTokenPtr>(
                [this, service, id, callbackId, answer](const Account::AccessTokenPtr& token) {
                    Logger::Info("个人中心切换账号成功: " + id);
                    // The page is answered first, then the game hears of the switch, and _IsGuest
                    // takes the new account's state last. A missing profile counts as not a guest.
                    ReportSuccess(&answer, callbackId);
                    const auto profile = service->Manager.CurrentUserProfile;
                    if (_Observer)
                        _Observer->OnAccountSwitched(token, profile);
                    _IsGuest = profile && profile->IsGuest();
                },
                [id, callbackId, answer](const Core::ServiceError& error) {
                    Logger::Error(platform::Format("个人中心切换账号失败: {0}, error={1}", id, ErrorText(error)));
                    ReportFailure(&answer, callbackId, error);
                },
                [id] { Logger::Info("个人中心切换账号完成: " + id); }));
}

void CommonUserCenterHandlerImpl::BindProviderAccount(const std::string& callbackId,
                                                      const std::string& providerName,
                                                      const NativeResultCallable* callable) {
    Logger::Info("个人中心调用了 - 绑定账号: callbackId=" + callbackId + ", providerName=" + providerName);
    const auto provider = ProviderOfName(providerName);
    if (!provider) {
        Logger::Error("个人中心绑定账号失败: providerName=" + providerName + " 不支持");
        ReportFailure(callable, callbackId, Core::ServiceError(-100, "未知绑定渠道"));
        return;
    }
    auto* service = Accounts();
    if (!service) {
        ReportFailure(callable, callbackId, kNoAccountModule);
        return;
    }
    const NativeResultCallable answer = callable ? *callable : NativeResultCallable{};
    service->BindProvider(
        *provider,
        Account::BindCallable(
            [this, providerName, callbackId, answer](Account::UserProfileView profile, bool isGuestToUser) {
                Logger::Info("个人中心绑定账号成功: " + providerName);
                ReportSuccess(&answer, callbackId);
                // A bind that only adds a provider to a full account raises no identity event.
                // Clearing _IsGuest keeps a later UpdateUserProfile from announcing the same
                // change again.
                if (isGuestToUser) {
                    if (_Observer)
                        _Observer->OnIdentityChanged(profile);
                    _IsGuest = false;
                }
            },
            [providerName, callbackId, answer](Account::BindAccountSdkErrorPtr error) {
                Logger::Error(platform::Format("个人中心绑定账号失败: {0}, error={1}", providerName,
                                               ErrorText(*error)));
                ReportFailure(&answer, callbackId, *error);
            }));
}

void CommonUserCenterHandlerImpl::UpdateUserProfile(const std::string& callbackId,
                                                    const NativeResultCallable* callable) {
    Logger::Info("个人中心调用了 - 更新用户信息: callbackId=" + callbackId);
    auto* service = Accounts();
    if (!service) {
        ReportFailure(callable, callbackId, kNoAccountModule);
        return;
    }
    const NativeResultCallable answer = callable ? *callable : NativeResultCallable{};
    service->UpdateProfile(Core::ResultCallable<>(
        [this, service, callbackId, answer] {
            Logger::Info("个人中心更新用户信息成功");
            const auto profile = service->Manager.CurrentUserProfile;
            // Detects an upgrade that no bind here has reported. If the page opened on a guest and
            // the refreshed profile is a full account, the observer hears it once; the next update
            // finds _IsGuest false and stays silent.
            if (_IsGuest && profile && !profile->IsGuest()) {
                if (_Observer)
                    _Observer->OnIdentityChanged(profile);
                _IsGuest = false;
            }
            ReportSuccess(&answer, callbackId);
        },
        [callbackId, answer](const Core::ServiceError& error) {
            Logger::Error(platform::Format("个人中心更新用户信息失败: error={0}", ErrorText(error)));
            ReportFailure(&answer, callbackId, error);
        },
        [] { Logger::Info("个人中心更新用户信息完成"); }));
}

void CommonUserCenterHandlerImpl::UnBind(const std::string& callbackId, const std::string& providerId,
                                         const NativeResultCallable* callable) {
    Logger::Info("个人中心调用了 - 解绑账号: callbackId=" + callbackId + ", providerId=" + providerId);
    auto* service = Accounts();
    if (!service) {
        ReportFailure(callable, callbackId, kNoAccountModule);
        return;
    }
    const NativeResultCallable answer = callable ? *callable : NativeResultCallable{};
    // providerId goes to the service as it came, without the name table that binding uses, so an
    // unknown id is for the service to answer.
    service->UnBindProvider(
        providerId, Core::ResultCallable<>(
                        [providerId, callbackId, answer] {
                            Logger::Info("个人中心解绑账号成功: " + providerId);
                            ReportSuccess(&answer, callbackId);
                        },
                        [providerId, callbackId, answer](const Core::ServiceError& error) {
                            Logger::Error(platform::Format("个人中心解绑账号失败: {0}, error={1}", providerId,
                                                           ErrorText(error)));
                            ReportFailure(&answer, callbackId, error);
                        },
                        [providerId] { Logger::Info("个人中心解绑账号完成: " + providerId); }));
}

void CommonUserCenterHandlerImpl::Logout() {
    Logger::Info("个人中心调用了 - 登出");
    // The service logs out before the observer is told, so the game's action runs after that call.
    // The observer is told even when there is no account service.
    if (auto* service = Accounts())
        service->Logout();
    if (_Observer)
        _Observer->OnLogout();
}

void CommonUserCenterHandlerImpl::SwitchOtherAccount() {
    Logger::Info("个人中心切换其他账号");
    // The game hears OnLogout first and OnSwitchOtherAccount second.
    Logout();
    if (_Observer)
        _Observer->OnSwitchOtherAccount();
}

void CommonUserCenterHandlerImpl::AccountDidDeregister() {
    Logger::Info("当前账号已被申请注销");
    // Told before the logout, so the game hears OnDeregister and then OnLogout.
    if (_Observer)
        _Observer->OnDeregister();
    Logout();
}

void CommonUserCenterHandlerImpl::DeleteLoginRecord(const std::string& id) {
    // The page passes no callback id here, so it receives no answer.
    if (auto* service = Accounts())
        service->RemoveLocalRecord(id);
    Logger::Info("个人中心删除登录记录: " + id);
}

}  // namespace Quorvel::Sdk::UserCenter
