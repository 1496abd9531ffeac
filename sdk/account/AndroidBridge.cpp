/*
 * Carries account operations to the Android side as method calls on one required wrapper object
 * and two optional module objects. Structured arguments travel as JSON text, and answers come back
 * through callback objects that turn them into success or failure of the caller's callable.
 * Initialize has to run once the bridge exists, because it registers the observers that start the
 * carrier pre-fetch and close the login page. Calls that need an optional module test for it
 * first, and a missing one leads to a log line, a failure or no action, not an exception.
 */
#include "sdk/account/AndroidBridge.h"

#include "platform/base/Json.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/Logger.h"
#include "sdk/account/MoblieCarrierHelper.h"
#include "sdk/core/AndroidBridgeCallable.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

// Construction throws AndroidException when the class cannot be made, and that becomes an empty
// optional, which the callers test before each use. Other exception types still pass through.
std::optional<platform::android::AndroidObject> OptionalModule(const char* className) {
    try {
        return platform::android::AndroidObject(className);
    } catch (const platform::android::AndroidException&) {
        return std::nullopt;
    }
}

template <class T>
void FailWith(const ResultCallable<T>& callable, const std::string& message) {
    const AccountSdkError error(-1, message);
    Core::AnswerFailure(callable, error);
}

constexpr int kMoblieCarrierCategory = 13;

}  // namespace

// The wrapper is built directly, so its exception leaves the constructor and no bridge exists.
// Only the two optional modules go through OptionalModule.
AndroidBridge::AndroidBridge()
    : AndroidObject(kAccountWrapperClass),
      PhoneAuthObject(OptionalModule(kPhoneAuthClass)),
      WechatAuthObject(OptionalModule(kWechatAuthClass)) {}

std::shared_ptr<Core::IRegisterConfiguration> AndroidBridge::SdkConfiguration() const {
    return Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
}

void AndroidBridge::Initialize() {
    auto& center = Core::NotificationCenter::Default();
    // Both observers are registered before the wrapper's own Initialize, so they are already
    // listening while the Android side starts. They capture this, so the observer members must not
    // outlive the bridge.
    center.AddObserver<Core::AppServerConfigPtr>(
        prefetchObserver_, Core::NotificationSdkKeys::ServerConfigUpdated,
        [this](const Core::AppServerConfigPtr& config) { OnServerConfigUpdatedNotification(config); });
    center.AddObserver(closeObserver_, MoblieCarrierHelper::NotificationLoginPageClosedKey,
                       [this] { QuitLoginPage(); });
    AndroidObject.Call("Initialize");
}

void AndroidBridge::OnServerConfigUpdatedNotification(const Core::AppServerConfigPtr& config) {
    // Unsubscribing comes before the checks, so the first notification uses up the single chance:
    // a null or empty configuration also ends the pre-fetch, and a later, filled one does not
    // start it.
    Core::NotificationCenter::Default().RemoveObserver(prefetchObserver_,
                                                       Core::NotificationSdkKeys::ServerConfigUpdated);
    // A null list reads as an empty one here: both have no item to read.
    if (!config || config->AuthItems.empty()) {
        Logger::Info("服务端配置授权列表为空，跳过一键登录预取号");
        return;
    }
    for (const auto& item : config->AuthItems) {
        if (item.Category == kMoblieCarrierCategory && item.Enable) {
            Logger::Info("一键登录开关已开启，开始预取号");
            // The empty callable means nobody waits for this result. The loop does not stop at a
            // match, so two enabled items of this category give two calls.
            AccelerateLoginPage(ResultCallable<MoblieCarrierAuthResult>());
        }
    }
}

void AndroidBridge::Authorize(const ILoginOptions& options,
                              ResultCallable<ProviderAuthorizePtr> callable) {
    Authorize(options.GetProvider(), std::move(callable));
}

void AndroidBridge::Authorize(AccountProviders providers,
                              ResultCallable<ProviderAuthorizePtr> callable) {
    auto callback = std::make_shared<Core::AndroidBridgeCallable<platform::Json>>();
    callback->OnSuccessCallable = [providers, callable](const platform::Json& answer) {
        // Every provider except the carrier hands over the whole answer as its authorization. The
        // carrier's answer has to be unpacked from rawData first.
        if (providers != AccountProviders::MoblieCarrier) {
            Core::AnswerSuccess<ProviderAuthorizePtr>(callable,
                                                      std::make_shared<ProviderAuthorize>(answer));
            return;
        }
        // An answer that is not an object has no keys to search, so end() stands in for the
        // iterator, which is dereferenced only after both tests below have passed.
        const auto raw = answer.is_object() ? answer.find("rawData") : answer.end();
        if (!answer.is_object() || raw == answer.end()) {
            FailWith(callable, "一键登录返回数据异常，缺少 rawData 字段");
            return;
        }
        MoblieCarrierAuthResult result;
        try {
            // rawData may be a string containing JSON or a nested value. Dumping the latter yields
            // text too, so the string "{\"a\":1}" and the object {"a":1} reach the parser alike.
            const auto parsed = platform::ParseJson<platform::OrderedJson>(
                raw->is_string() ? raw->get<std::string>() : raw->dump());
            // A JSON null parses without error but holds no result to convert, so the helper gets
            // a null pointer and decides the answer.
            if (parsed.is_null()) {
                MoblieCarrierHelper::HandleMoblieCarrierResult(nullptr, callable);
                return;
            }
            result = parsed.get<MoblieCarrierAuthResult>();
        } catch (...) {
            FailWith(callable, "一键登录返回数据解析异常");
            return;
        }
        // Called after the try block, so an exception thrown from here is not reported as a
        // parsing failure.
        MoblieCarrierHelper::HandleMoblieCarrierResult(&result, callable);
    };
    callback->OnFailureCallable = [callable](const ServiceError& error) {
        Core::AnswerFailure(callable, error);
    };
    // The provider crosses as its enum number, so the enumerators' values are part of the contract
    // with the Java side and must not be renumbered alone.
    AndroidObject.Call("Authorize", static_cast<int>(providers), callback);
}

void AndroidBridge::TryOpenMiniGame(const IMiniGameConfig& config) {
    const auto option = config.LoginOptions();
    // Only a configuration whose login option is WeChat goes on. A null option takes the same
    // warning path, and the caller gets no result in either case.
    if (!option || option->GetProvider() != AccountProviders::WeChat) {
        Logger::Warning("未实现 " + config.Name() + " 相关小程序桥接实现，无法打开小程序。");
        return;
    }
    platform::OrderedJson data = platform::OrderedJson::object();
    data["miniGameOriginId"] = config.Identifier();
    data["environment"] = config.Environment();
    data["path"] = config.Path();
    AndroidObject.Call<bool>("OpenWeChatMiniGame", data.dump());
}

void AndroidBridge::RegenerateGuestId() {
    AndroidObject.Call("RegenerateGuestId");
}

void AndroidBridge::OpenConsumerService(const std::string& url) {
    AndroidObject.Call("OpenConsumerService", url);
}

void AndroidBridge::Toast(const std::string& message) {
    AndroidObject.Call("ShowToast", message);
}

void AndroidBridge::EnableAnalysis(const std::string& accessKeyId,
                                   const std::string& accessKeySecret,
                                   const std::string& endPoint) {
    const auto configuration = SdkConfiguration();
    platform::OrderedJson data = platform::OrderedJson::object();
    data["accessKeyId"] = accessKeyId;
    data["accessKeySecret"] = accessKeySecret;
    data["endPoint"] = endPoint;
    // The configuration is looked up on each call, and without that module app_id is sent as an
    // empty string while the rest still goes out.
    data["app_id"] = configuration ? configuration->AppID() : std::string();
    data["sdk_version"] = kAccountSdkVersion;
    AndroidObject.Call("EnableAnalysis", data.dump());
}

void AndroidBridge::ReportAnalysisEvent(const std::string& eventName,
                                        const std::string& jsonParams) {
    AndroidObject.Call("ReportAnalysisEvent", eventName, jsonParams);
}

void AndroidBridge::ContinueAuthorizeProcess(const std::string& nativeData) {
    if (!WechatAuthObject) {
        Logger::Warning("微信授权模块未集成，无法继续微信授权流程");
        return;
    }
    WechatAuthObject->Call("ContinueAuthorizeProcess", nativeData);
}

void AndroidBridge::AccelerateLoginPage(ResultCallable<MoblieCarrierAuthResult> callable) {
    Logger::Info("执行一键登录原生页面预取号");
    // Without the module the callable is failed as well as the log written, so a caller waiting
    // for the login page is not left without an answer.
    if (!PhoneAuthObject) {
        Logger::Warning("一键登录模块未集成，无法使用一键登录功能");
        FailWith(callable, "一键登录模块未集成，无法使用一键登录功能");
        return;
    }
    auto& agreements = AccountAgreementManager::Instance();
    platform::OrderedJson data = platform::OrderedJson::object();
    data["termsUrl"] = agreements.GetTermsOfUseURL();
    data["privacyUrl"] = agreements.GetPrivacyProtocolURL();
    data["childUrl"] = agreements.GetChildProtocolURL();
    PhoneAuthObject->Call("AccelerateLoginPage", data.dump(),
                          std::make_shared<Core::AndroidBridgeCallable<MoblieCarrierAuthResult>>(callable));
}

void AndroidBridge::QuitLoginPage() {
    Logger::Info("执行关闭一键登录原生页面");
    if (PhoneAuthObject)
        PhoneAuthObject->Call("QuitLoginPage");
}

}  // namespace Quorvel::Sdk::Account
