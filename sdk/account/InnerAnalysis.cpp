/*
 * Builds named events with JSON properties and hands them to a bridge, after enabling the client
 * behind it when configuration and credentials allow. The page and click helpers all end in the
 * ReportEvent overload that takes a JSON object, which stamps the app id and SDK version and turns
 * the object into text. One click record stays in shared state between SaveReportButtonClick and
 * ReportButtonClickResClear, so the save has to come before the result. Events sent before
 * Initialize carry an empty app id. The settings are guarded by a mutex, while the reporter state
 * has no lock and relies on a single thread.
 */
#include "sdk/account/InnerAnalysis.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/base/Format.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
namespace {

std::string Env(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore both become "", which later counts as missing.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}
// An empty optional means that neither Set nor a first Get has run. A stored config whose strings
// are all empty still counts as set, so the environment is not read again.
std::optional<AnalyticsConfig>& SettingsValue() {  // guarded by SettingsMutex()
    static std::optional<AnalyticsConfig> config;
    return config;
}

struct ReporterState {
    std::string id;
    platform::OrderedJson tempParams = platform::OrderedJson::object();
    // Not owned: a bridge set here must outlive its use, or be replaced with null first.
    INativeBridgeService* bridge = nullptr;
};
ReporterState& State() {  // main thread
    // Never deleted, so the state stays valid for an event reported while static objects are being
    // destroyed.
    static auto* state = new ReporterState();
    return *state;
}

INativeBridgeService& Bridge() {
    return State().bridge ? *State().bridge : NativeBridge::Instance();
}

// Takes params by value because ReportEvent writes the common fields into the object it gets; here
// they land in this local copy.
void Send(const std::string& eventName, platform::OrderedJson params) {
    InnerAnalysis::ReportEvent(eventName, &params);
}

}  // namespace

AnalyticsConfig AnalyticsConfig::FromEnvironment() {
    AnalyticsConfig config;
    config.MainlandRelease = {Env("QUORVEL_ANALYTICS_RELEASE_KEY_ID"),
                              Env("QUORVEL_ANALYTICS_RELEASE_KEY_SECRET")};
    config.MainlandTest = {Env("QUORVEL_ANALYTICS_TEST_KEY_ID"),
                           Env("QUORVEL_ANALYTICS_TEST_KEY_SECRET")};
    config.EndPoint = Env("QUORVEL_ANALYTICS_ENDPOINT");
    return config;
}

AnalyticsConfig AnalyticsSettings::Get() {
    std::lock_guard lock(SettingsMutex());
    // The check and the load happen under one lock, so two threads can't both fill the value. The
    // result is a copy, usable after the lock is released.
    if (!SettingsValue())
        SettingsValue() = AnalyticsConfig::FromEnvironment();
    return *SettingsValue();
}

// Initialize takes a copy when it runs, so a later Set has no effect on the enabled client until
// Initialize runs again.
void AnalyticsSettings::Set(AnalyticsConfig config) {
    std::lock_guard lock(SettingsMutex());
    SettingsValue() = std::move(config);
}

std::string InnerAnalysis::Id() {
    return State().id;
}

platform::OrderedJson& InnerAnalysis::TempParams() {
    return State().tempParams;
}

void InnerAnalysis::SetBridge(INativeBridgeService* bridge) {
    State().bridge = bridge;
}

void InnerAnalysis::Initialize() {
    Logger::Info("启用数据分析服务");
    const auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
    if (!configuration) {
        Logger::Warning("数据分析服务启用失败，未能获取到配置服务");
        return;
    }
    // Stored before the early returns below, so events carry the app id even when the client is
    // not enabled.
    State().id = configuration->AppID();
    const bool release = configuration->Environment() == Core::ServiceEnvironment::Release;
    if (configuration->SdkServiceTarget() == Core::ServiceTarget::Overseas) {
        Logger::Warning(release ? "（海外-正式环境）未配置数据分析服务上报参数"
                                : "（海外-测试环境）未配置数据分析服务上报参数");
        return;
    }
    const AnalyticsConfig settings = AnalyticsSettings::Get();
    // A reference into the local settings copy, which must stay alive until the bridge call below.
    const AnalyticsCredentials& pair = release ? settings.MainlandRelease : settings.MainlandTest;
    // Half a pair counts as none: a key id with an empty secret ends in the warning.
    if (pair.Empty() || settings.EndPoint.empty()) {
        Logger::Warning(release ? "（大陆-正式环境）未配置数据分析服务上报参数"
                                : "（大陆-测试环境）未配置数据分析服务上报参数");
        return;
    }
    Bridge().EnableAnalysis(pair.AccessKeyId, pair.AccessKeySecret, settings.EndPoint);
}

void InnerAnalysis::ReportEvent(const std::string& eventName, const std::string& jsonParams) {
    Bridge().ReportAnalysisEvent(eventName, jsonParams);
}

void InnerAnalysis::ReportEvent(const std::string& eventName) {
    Send(eventName, platform::OrderedJson::object());
}

void InnerAnalysis::ReportEvent(const std::string& eventName, platform::OrderedJson* params) {
    platform::OrderedJson empty = platform::OrderedJson::object();
    platform::OrderedJson& target = params ? *params : empty;
    if (target.is_null())
        target = platform::OrderedJson::object();
    // The target must be an object by now, since indexing a JSON array or string by key throws. A
    // caller's own "app_id" is overwritten in its place and not moved to the end.
    target["app_id"] = State().id;
    target["sdk_version"] = kAccountSdkVersion;
    // By default dump throws on invalid UTF-8; the replace handler substitutes the bad bytes so
    // the event still goes out. An indent of -1 gives a single line.
    ReportEvent(eventName, target.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace));
}

void InnerAnalysis::WarnConversion(const std::string& eventName, const std::string& error) {
    Logger::Warning(platform::Format("上报 {0} 失败，原因：事件参数转换失败：{1}", eventName, error));
}

void InnerAnalysis::ReportPageShow(const std::string& pageName) {
    Send("page_show", platform::OrderedJson{{"curr_page", pageName}});
}

void InnerAnalysis::ReportButtonClick(const std::string& pageName, const std::string& buttonName,
                                      const std::string& postData, bool save) {
    // The event sent below leaves out postData. With save set, it is kept for the result event
    // instead.
    if (save)
        SaveReportButtonClick(pageName, buttonName, postData);
    platform::OrderedJson params = platform::OrderedJson::object();
    params["curr_page"] = pageName;
    params["click_button"] = buttonName;
    Send("button_click", std::move(params));
}

void InnerAnalysis::ReportButtonClickRes(const std::string& pageName,
                                         const std::string& buttonName,
                                         const std::string& postData, int resCode,
                                         const std::string& resMassage) {
    platform::OrderedJson params = platform::OrderedJson::object();
    params["curr_page"] = pageName;
    params["click_button"] = buttonName;
    params["post_data"] = postData;
    params["result_code"] = resCode;
    params["result_message"] = resMassage;
    Send("button_click_res", std::move(params));
}

void InnerAnalysis::SaveReportButtonClick(const std::string& pageName,
                                          const std::string& buttonName,
                                          const std::string& postData) {
    auto& temp = State().tempParams;
    // Starts from a fresh object so that result and common fields of an earlier click don't carry
    // over into this one.
    temp = platform::OrderedJson::object();
    temp["curr_page"] = pageName;
    temp["click_button"] = buttonName;
    temp["post_data"] = postData;
}

void InnerAnalysis::ReportButtonClickResClear(int resCode, const std::string& resMassage) {
    auto& temp = State().tempParams;
    temp["result_code"] = resCode;
    temp["result_message"] = resMassage;
    // Passes the saved record itself, so the common fields are written into it as well. Without an
    // earlier save, the event holds just the result and the common fields.
    ReportEvent("button_click_res", &temp);
}

}  // namespace Quorvel::Sdk::Account
