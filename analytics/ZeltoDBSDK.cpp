/*
 * Gives the game one static entry point and passes its calls on to ZeltoDBAgent, adapting
 * arguments where the older forms differ. The deprecated start-up calls build a config first,
 * legacy enumerators are translated to the current ones, and empty identifiers take the clearing
 * route. Heat map calls first touch HeatMapService so that the collector exists. The start-up
 * result comes back the other way, through AttackInitEvent to the handlers of OnInitCompleted.
 */
#include "analytics/ZeltoDBSDK.h"

#include "analytics/ZeltoDBAgent.h"
#include "analytics/heatmap/HeatMapService.h"

namespace Quorvel::Analytics {

// A function-local static is built on first use, so handlers can be added even from another
// static's initialiser, before any start-up call.
platform::Event<bool, const std::string&>& ZeltoDBSDK::OnInitCompleted() {
    static platform::Event<bool, const std::string&> event;
    return event;
}

void ZeltoDBSDK::Initialize(ZeltoDBConfig& config) {
    ZeltoDBAgent::Initialize(config);
}

// The end point stays empty here. The config is a local that ends with this call, so nothing may
// hold a reference to it afterwards.
void ZeltoDBSDK::Initialize(const std::string& keyID, const std::string& keySecret) {
    ZeltoDBConfig config(keyID, keySecret, "");
    ZeltoDBAgent::Initialize(config);
}

void ZeltoDBSDK::Initialize(const std::string& keyID, const std::string& keySecret,
                            const std::string& endPoint) {
    ZeltoDBConfig config(keyID, keySecret, "");
    // Goes through the setter, so "host/" is stored as "host", just as the constructor would store
    // it.
    config.SetEndPoint(endPoint);
    ZeltoDBAgent::Initialize(config);
}

void ZeltoDBSDK::SetSDKStatus(ZeltoDBReportStatus status) {
    ZeltoDBAgent::SetSDKStatus(status);
}

void ZeltoDBSDK::SetSDKStatus(EnumConstants::DBSDK_STATUS_ENUM status) {
    using E = EnumConstants::DBSDK_STATUS_ENUM;
    switch (status) {
        case E::DEFAULT: ZeltoDBAgent::SetSDKStatus(ZeltoDBReportStatus::Default); break;
        case E::STOP_COLLECT: ZeltoDBAgent::SetSDKStatus(ZeltoDBReportStatus::StopCollect); break;
        case E::ONLY_COLLECT: ZeltoDBAgent::SetSDKStatus(ZeltoDBReportStatus::OnlyCollect); break;
        // An enum class can hold a number outside its enumerators, for example 7 through a cast.
        // Such a value changes no status, but the call still triggers the agent's set-up as the
        // valid ones do.
        default: ZeltoDBAgent::EnsureSetUp(); break;
    }
}

void ZeltoDBSDK::SetSDKSendType(ZeltoDBReportType type) {
    ZeltoDBAgent::SetSDKSendType(type);
}

void ZeltoDBSDK::SetSDKSendType(EnumConstants::DBSDK_SEND_TYPE_ENUM sendType) {
    using E = EnumConstants::DBSDK_SEND_TYPE_ENUM;
    switch (sendType) {
        case E::NOW: ZeltoDBAgent::SetSDKSendType(ZeltoDBReportType::Now); break;
        case E::DELAY: ZeltoDBAgent::SetSDKSendType(ZeltoDBReportType::Delay); break;
        // As with the status, an unlisted value such as 3 leaves the send type alone and only asks
        // for set-up.
        default: ZeltoDBAgent::EnsureSetUp(); break;
    }
}

// Both branches end in the agent's SetUserId; an empty id and ClearUserId are the same request, an
// empty string. The account and open ids follow this pattern.
void ZeltoDBSDK::SetUserId(const std::string& userId) {
    if (userId.empty())
        ClearUserId();
    else
        ZeltoDBAgent::SetUserId(userId);
}

void ZeltoDBSDK::ClearUserId() {
    ZeltoDBAgent::SetUserId("");
}

void ZeltoDBSDK::SetAccountId(const std::string& accountId) {
    if (accountId.empty())
        ClearAccountId();
    else
        ZeltoDBAgent::SetAccountId(accountId);
}

void ZeltoDBSDK::ClearAccountId() {
    ZeltoDBAgent::SetAccountId("");
}

void ZeltoDBSDK::SetOpenId(const std::string& openId) {
    if (openId.empty())
        ClearOpenId();
    else
        ZeltoDBAgent::SetOpenId(openId);
}

void ZeltoDBSDK::ClearOpenId() {
    ZeltoDBAgent::SetOpenId("");
}

std::string ZeltoDBSDK::GetDeviceId() {
    return ZeltoDBAgent::GetDeviceId();
}

void ZeltoDBSDK::SetReportInterval(std::int32_t interval) {
    ZeltoDBAgent::SetReportInterval(interval);
}

void ZeltoDBSDK::SetReportLimit(std::int32_t limit) {
    ZeltoDBAgent::SetReportLimit(limit);
}

std::string ZeltoDBSDK::GetAppType() {
    return ZeltoDBAgent::GetAppType();
}

void ZeltoDBSDK::Flush() {
    ZeltoDBAgent::Flush();
}

void ZeltoDBSDK::Reset() {
    ZeltoDBAgent::Reset();
}

void ZeltoDBSDK::StartHeatMapAnalysis(float interval) {
    // The returned reference is dropped on purpose: the call matters for creating the collector
    // before the agent is asked to act on it. The other heat map calls that go through the agent
    // keep the same order.
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapStart(interval);
}
void ZeltoDBSDK::SetHeatMapInterval(float interval) {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapInterval(interval);
}
void ZeltoDBSDK::StopHeatMapAnalysis() {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapStop();
}
void ZeltoDBSDK::AddHeatMapIgnoreScene(const std::string& sceneName) {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapAddIgnoreScene(sceneName);
}
void ZeltoDBSDK::RemoveHeatMapIgnoreScene(const std::string& sceneName) {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapRemoveIgnoreScene(sceneName);
}
void ZeltoDBSDK::AddHeatMapAllowedScene(const std::string& sceneName) {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapAddAllowedScene(sceneName);
}
void ZeltoDBSDK::RemoveHeatMapAllowedScene(const std::string& sceneName) {
    HeatMapService::Instance();
    ZeltoDBAgent::HeatMapRemoveAllowedScene(sceneName);
}
void ZeltoDBSDK::HeatMapClearIgnoreScenes() {
    HeatMapService::Instance().ClearIgnoreScenes();
}
void ZeltoDBSDK::HeatMapClearAllowedScenes() {
    HeatMapService::Instance().ClearAllowedScenes();
}

// The result is not stored, so a handler added after this call does not hear of it. The message is
// passed by reference; a handler that needs it later must copy it.
void ZeltoDBSDK::AttackInitEvent(bool isSuccess, const std::string& message) {
    auto& event = OnInitCompleted();
    if (event.HasHandlers())
        event.Raise(isSuccess, message);
}

}  // namespace Quorvel::Analytics
