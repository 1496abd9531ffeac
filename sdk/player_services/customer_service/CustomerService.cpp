/*
 * Builds the help-page address for the current user and hands it to an Android object that shows
 * it. A request arrives through ZeltoCustomerService, which insists that the SDK's set-up is done,
 * or through the notification that RegisterService observes, which skips that check; both end in
 * InnerService::OpenWebUI. That method holds IsRunning while it builds the address and makes the
 * Android call, then reports success. The two site settings sit behind one mutex, while IsRunning
 * and the Android object have no lock and rely on main-thread use.
 */
#include "sdk/player_services/customer_service/CustomerService.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/base/Crypto.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/OpenUrl.h"
#include "platform/engine/Player.h"

#ifndef QUORVEL_HELP_RELEASE_SITE
#define QUORVEL_HELP_RELEASE_SITE "https://help.quorvel.example"
#endif
#ifndef QUORVEL_HELP_INTERNAL_SITE
#define QUORVEL_HELP_INTERNAL_SITE "https://help-internal.quorvel.example"
#endif

namespace Quorvel::Sdk::Customer {

namespace {

constexpr const char* kPagePath = "/pages/index/index?params=";

std::mutex sitesMutex;
std::optional<std::string> releaseSite, internalSite;  // guarded by sitesMutex; unset: the build's

void CheckSite(const std::string& url) {
    if (!platform::IsWebUrl(url))
        throw std::invalid_argument("help-page site must be an http or https address: " + url);
}

template <class I>
std::shared_ptr<I> Find(const char* id) {
    return Core::ModuleRegister::Service().Get<I>(id);
}

// Clears IsRunning on every way out.
struct RunningGuard {
    bool& running;
    ~RunningGuard() { running = false; }
};

}  // namespace

LogManager& Logger::Manager() {
    static LogManager manager;
    return manager;
}

std::string CustomerServiceSettings::ReleaseSite() {
    std::lock_guard lock(sitesMutex);
    // The value is copied out while the lock is held, so no caller keeps a reference to the
    // guarded string.
    return releaseSite.value_or(QUORVEL_HELP_RELEASE_SITE);
}
std::string CustomerServiceSettings::InternalSite() {
    std::lock_guard lock(sitesMutex);
    return internalSite.value_or(QUORVEL_HELP_INTERNAL_SITE);
}
void CustomerServiceSettings::SetReleaseSite(const std::string& url) {
    // Checked before the lock and the assignment, so a rejected address throws and leaves the
    // earlier setting in force.
    CheckSite(url);
    std::lock_guard lock(sitesMutex);
    releaseSite = url;
}
void CustomerServiceSettings::SetInternalSite(const std::string& url) {
    CheckSite(url);
    std::lock_guard lock(sitesMutex);
    internalSite = url;
}
void CustomerServiceSettings::Reset() {
    std::lock_guard lock(sitesMutex);
    releaseSite.reset();
    internalSite.reset();
}

// Testing HasCurrent() first lets a CustomerInfo be made with no player running; the app name is
// then "".
CustomerInfo::CustomerInfo()
    : CustomerAppName(platform::Player::HasCurrent() ? platform::Player::Current().Facts().productName : "") {}

// Delegates to the default constructor so that the app name is filled in as well; only the id and
// name come from the caller.
CustomerInfo::CustomerInfo(std::string customerId, std::string customerName) : CustomerInfo() {
    CustomerId = std::move(customerId);
    CustomerName = std::move(customerName);
}

std::string CustomerInfo::ToString() const {
    return "CustomerInfo: [CustomerId: " + CustomerId + ", CustomerName: " + CustomerName + "]";
}

// The base constructor used here takes just the code and message, so the trace id has to be
// carried over separately or the converted error would lose it.
CustomerError::CustomerError(const Core::ServiceError& error) : ServiceError(error.Code(), error.Message()) {
    SetTraceID(error.TraceID());
}

CustomerError ToCustomerError(const Core::ServiceError& error) { return CustomerError(error); }

NativeHelper& NativeHelper::Instance() {
    static NativeHelper helper;
    return helper;
}

void NativeHelper::OpenCustomerUI(const std::string& url) {
    // If the constructor throws, the pointer stays empty and the next call tries again.
    if (!CustomerService)
        CustomerService = std::make_unique<platform::android::AndroidObject>(kCustomerWrapperClass);
    CustomerService->Call("OpenCustomerService", url);
}

InnerService& InnerService::Instance() {
    static InnerService service;
    return service;
}

std::string InnerService::BuildAddress(const CustomerInfo& info) {
    auto configuration = Find<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    auto platformInfo = Find<Core::IRegisterNativePlatformInfo>(Core::ServiceIdentifier::NativePlatformInfo);
    auto account = Find<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    // Without a configuration module this is false, so the release site is used.
    const bool internal =
        configuration && configuration->Environment() == Core::ServiceEnvironment::Internal;
    const std::string site = internal ? CustomerServiceSettings::InternalSite() : CustomerServiceSettings::ReleaseSite();

    // Stays "" when there is no account module, no profile or no inner token; the page is still
    // opened.
    std::string token;
    if (account && account->Profile()) {
        if (auto inner = account->InnerToken())
            token = inner->Value();
    }
    // The token only to a site the server-address rule allows.
    if (!token.empty() && !platform::IsAllowedServerUrl(site)) {
        Logger::Warning("客服页面地址不是 https 地址，不传递登录凭证 - " + site);
        token.clear();
    }
    platform::OrderedJson parameter = platform::OrderedJson::object();
    // All seven members are set even when a module is absent, so the page gets the same names each
    // time, with "" for what is unknown.
    parameter["token"] = token;
    parameter["appId"] = configuration ? configuration->AppID() : "";
    parameter["deviceId"] = platformInfo ? platformInfo->DeivceUniqueIdentifier() : "";
    parameter["gameUid"] = info.CustomerId;
    parameter["appName"] = info.CustomerAppName;
    parameter["gameUserName"] = info.CustomerName;
    parameter["channel"] = configuration ? configuration->Channel() : "";
    // Standard Base64 with "+", "/" and "=", not percent-encoded: the page
    // reads this form.
    return site + kPagePath + platform::Base64Encode(parameter.dump());
}

void InnerService::OpenWebUI(const CustomerInfo& info, const CustomerCallable& callable) {
    // A call made while another is still inside this method is dropped, and neither of its
    // callbacks runs.
    if (IsRunning) {
        Logger::Warning("客服会话界面正在打开中, 请稍后再试");
        return;
    }
    IsRunning = true;
    // Needed for the throwing paths: if BuildAddress or the Android call fails, a flag left at
    // true would make every later call return above.
    RunningGuard guard{IsRunning};
    Logger::Info("准备打开客服会话界面, 应用名: " + info.CustomerAppName);
    const std::string address = BuildAddress(info);
    // Cuts the address right after "?params=", because the Base64 text that follows holds the
    // token. With a site of 30 characters, find gives 30 and the path adds 26, so 56 characters
    // are logged.
    const std::string shown = address.substr(0, address.find(kPagePath) + std::string(kPagePath).size());
    Logger::Info("打开客服会话界面: " + shown);
    NativeHelper::Instance().OpenCustomerUI(address);  // an Android-side error goes to the caller
    // Cleared before the callback, not just by the guard, so that the callback itself may open the
    // page again.
    IsRunning = false;
    callable.InvokeOpenSuccess();
}

void RegisterService::Setup() {
    Core::NotificationCenter::Default().AddObserver(observer_, kOpenContactUsMessage, [] {
        InnerService::Instance().OpenWebUI(CustomerInfo("", ""), CustomerCallable());
    });
}

InnerService& ZeltoCustomerService::Manager() {
    // Checked on each call, so OpenUI throws before OpenWebUI can touch IsRunning or run a
    // callback.
    if (!Core::ModuleRegister::Service().SetupDone())
        throw std::logic_error("[ZeltoCustomerService] 请先调用核心模块初始化方法");
    return InnerService::Instance();
}

void ZeltoCustomerService::OpenUI(const std::string& gameUserId, const CustomerCallable& callable) {
    OpenUI(CustomerInfo(gameUserId, ""), callable);
}

void ZeltoCustomerService::OpenUI(const CustomerInfo& info, const CustomerCallable& callable) {
    Manager().OpenWebUI(info, callable);
}

void from_json(const platform::Json& j, CustomerResponse& r) { Core::ReadMember(j, "url", r.url); }
void to_json(platform::Json& j, const CustomerResponse& r) { j = platform::Json{{"url", r.url}}; }

// Reads the public fields at the time of the call, so changes made to them after construction are
// included.
std::shared_ptr<Core::ZeltoParameters> PostCustomerServiceUrlRequest::Parameters() {
    auto parameters = std::make_shared<Core::ZeltoParameters>();
    parameters->Set("app_name", AppName);
    parameters->Set("game_nickname", Nickname);
    parameters->Set("game_uid", Uid);
    parameters->Set("account_id", AccountId);
    return parameters;
}

void RegisterCustomerServiceModules() {
    Core::ModuleRegister::Service().Register(std::make_shared<RegisterService>());
}

}  // namespace Quorvel::Sdk::Customer
