/*
 * Keeps the one platform agent, the key pair and the user ids, and forwards the facade's calls to
 * that agent. Nearly every entry point goes through EnsureSetUp, which builds the agent on first
 * use and publishes it only when complete. Initialize then applies a configuration in a fixed
 * order, ending with the platform's own initialisation. The default ingest address lives outside
 * this state under its own mutex, because it may be used from any thread.
 */
#include "analytics/ZeltoDBAgent.h"

#include <stdexcept>

#include "analytics/ZeltoDBAndroidAgent.h"
#include "analytics/ZeltoDBSDK.h"
#include "analytics/abtest/ABTestNetworkComponent.h"
#include "analytics/abtest/ABTestService.h"
#include "analytics/heatmap/HeatMapService.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/Player.h"

#ifndef QUORVEL_ANALYTICS_DEFAULT_ENDPOINT
#define QUORVEL_ANALYTICS_DEFAULT_ENDPOINT "https://ingest.invalid/"
#endif

namespace Quorvel::Analytics {

namespace {

struct AgentState {
    std::mutex lockObject;  // held by Initialize
    // Main thread, below.
    std::unique_ptr<IZeltoDBAgent> agent;
    std::string appType;
    std::string keyID;
    std::string keySecret;  // never logged
    std::string userId;
    std::string accountId;
};

AgentState& State() {
    // Built at the first call, so it does not depend on the initialisation order of other static
    // objects.
    static AgentState state;
    return state;
}

std::mutex gDefaultEndPointMutex;  // any thread
std::string gDefaultEndPoint = QUORVEL_ANALYTICS_DEFAULT_ENDPOINT;

}  // namespace

void ZeltoDBAgent::EnsureSetUp() {
    auto& s = State();
    // A stored agent is the sole mark of a finished set-up; past this point the strings are
    // cleared, so this test also protects ids already set.
    if (s.agent)
        return;
    s.appType.clear();
    s.keyID.clear();
    s.keySecret.clear();
    s.userId.clear();
    s.accountId.clear();
    // Held locally until each step has succeeded. SetPresetData can throw, and the unfinished
    // agent is then destroyed while State().agent stays null, so the next call tries again.
    auto agent = std::make_unique<ZeltoDBAndroidAgent>();
    agent->SetPresetData("#app_type", kAppType);
    // Without a current player the engine name is empty and set-up goes on.
    const std::string engineName =
        platform::Player::HasCurrent() ? platform::Player::Current().Facts().engineName : "";
    agent->SetPresetSdkType(engineName);
    agent->SetSDKVersion(ZeltoDBSDK::Version);
    s.appType = kAppType;
    // Moving the pointer leaves the agent at its address, which matters because its notification
    // callback captured this.
    s.agent = std::move(agent);
}

bool ZeltoDBAgent::IsSetUp() {
    // Reads the state without starting a set-up.
    return State().agent != nullptr;
}

IZeltoDBAgent& ZeltoDBAgent::Agent() {
    EnsureSetUp();
    return *State().agent;
}

std::string ZeltoDBAgent::DefaultEndPoint() {
    // The copy returned is made under the lock, so a concurrent SetDefaultEndPoint cannot change
    // it while it is read.
    std::lock_guard lock(gDefaultEndPointMutex);
    return gDefaultEndPoint;
}

void ZeltoDBAgent::SetDefaultEndPoint(const std::string& url) {
    // The check comes before the assignment, so a refused address leaves the former default in
    // place.
    if (!platform::IsAllowedServerUrl(url))
        throw std::invalid_argument("not an allowed ingest address: " + url);
    std::lock_guard lock(gDefaultEndPointMutex);
    gDefaultEndPoint = url;
}

void ZeltoDBAgent::Initialize(ZeltoDBConfig& config) {
    auto& agent = Agent();
    auto& s = State();
    // The mutex is not recursive: nothing reached from here may call Initialize again on this
    // thread. DefaultEndPoint takes a different mutex and can be called under this one.
    std::lock_guard lock(s.lockObject);
    if (config.endPoint.empty())
        config.endPoint = DefaultEndPoint();
    // Empty settings are skipped, so they do not overwrite what an earlier call gave the library.
    if (!config.deviceID.empty())
        agent.SetDeviceId(config.deviceID);
    if (!config.channel.empty())
        agent.SetChannel(config.channel);
    if (!config.clientVersion.empty())
        agent.SetPresetData("#client_version", config.clientVersion);
    if (config.oaidEnable) {
        // These calls are unguarded on Android. If one throws, the key pair below is not recorded
        // and the platform's Initialize is not reached.
        if (config.oaidType == ZeltoOaidConfigType::CertFileName)
            agent.SetOAIDCertAssetName(config.oaidData);
        else if (config.oaidType == ZeltoOaidConfigType::CertData)
            agent.SetOAIDCertInfo(config.oaidData);
    }
    // Recorded before the A/B part starts, because the A/B client reads the pair from this class.
    s.keyID = config.keyID;
    s.keySecret = config.keySecret;
    if (!config.abTestEndPoint.empty()) {
        ABTestNetworkComponent::SetupPrefab();
        ABTestService::Instance().SetServerHost(config.abTestEndPoint);
    }
    (void)agent.Initialize(config.keyID, config.keySecret, config.endPoint);
}

// The getters return references into the shared state, so a later setter or Initialize shows
// through them; copy the string to keep a value. They can also throw, since the first one called
// may start the set-up.
const std::string& ZeltoDBAgent::AppType() {
    EnsureSetUp();
    return State().appType;
}
// Empty until Initialize has recorded a key.
const std::string& ZeltoDBAgent::KeyID() {
    EnsureSetUp();
    return State().keyID;
}
const std::string& ZeltoDBAgent::KeySecret() {
    EnsureSetUp();
    return State().keySecret;
}
const std::string& ZeltoDBAgent::UserId() {
    EnsureSetUp();
    return State().userId;
}
const std::string& ZeltoDBAgent::AccountId() {
    EnsureSetUp();
    return State().accountId;
}

void ZeltoDBAgent::SetUserId(const std::string& userId) {
    // The agent must be fetched before the id is stored: a first set-up clears userId and would
    // wipe a value written earlier.
    auto& agent = Agent();
    State().userId = userId;
    agent.SetUserId(userId);
}

// Same order as SetUserId, for the same reason. The stored id is kept even if the guarded Android
// call fails.
void ZeltoDBAgent::SetAccountId(const std::string& accountId) {
    auto& agent = Agent();
    State().accountId = accountId;
    agent.SetAccountId(accountId);
}

void ZeltoDBAgent::SetOpenId(const std::string& openId) {
    Agent().SetOpenId(openId);
}
void ZeltoDBAgent::SetChannel(const std::string& channel) {
    Agent().SetChannel(channel);
}
void ZeltoDBAgent::SetDeviceId(const std::string& deviceId) {
    Agent().SetDeviceId(deviceId);
}
std::string ZeltoDBAgent::GetDeviceId() {
    return Agent().GetDeviceId();
}
void ZeltoDBAgent::SetReportInterval(std::int32_t interval) {
    Agent().SetReportInterval(interval);
}
void ZeltoDBAgent::SetReportLimit(std::int32_t limit) {
    Agent().SetReportLimit(limit);
}
void ZeltoDBAgent::SetSDKStatus(ZeltoDBReportStatus status) {
    Agent().SetSDKStatus(status);
}
void ZeltoDBAgent::SetSDKSendType(ZeltoDBReportType type) {
    Agent().SetSDKSendType(type);
}
void ZeltoDBAgent::Flush() {
    Agent().Flush();
}
void ZeltoDBAgent::ReportEvent(const std::string& eventName, platform::OrderedJson jsonObject) {
    Agent().ReportEvent(eventName, std::move(jsonObject));
}
void ZeltoDBAgent::ReportMutation(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                                  platform::OrderedJson jsonObject) {
    Agent().ReportMutation(type, operate, std::move(jsonObject));
}
void ZeltoDBAgent::SetOAIDFileData(const std::string& data) {
    Agent().SetOAIDCertInfo(data);
}
void ZeltoDBAgent::SetOAIDFileName(const std::string& name) {
    Agent().SetOAIDCertAssetName(name);
}
std::string ZeltoDBAgent::GetAppType() {
    return AppType();
}
// Once an agent exists this changes nothing: ids and keys stay.
void ZeltoDBAgent::Reset() {
    EnsureSetUp();
}

// Passes the interval to the collector before starting it. The later controls go through the
// service instead.
void ZeltoDBAgent::HeatMapStart(float interval) {
    EnsureSetUp();
    auto& collector = HeatMapService::Instance().screenInputAnalysis();
    collector.TriggerInterval(interval);
    collector.StartAnalysis();
}
void ZeltoDBAgent::HeatMapInterval(float interval) {
    EnsureSetUp();
    HeatMapService::Instance().TriggerInterval(interval);
}
void ZeltoDBAgent::HeatMapStop() {
    EnsureSetUp();
    HeatMapService::Instance().Stop();
}
void ZeltoDBAgent::HeatMapAddIgnoreScene(const std::string& sceneName) {
    EnsureSetUp();
    HeatMapService::Instance().AddIgnoreScene(sceneName);
}
void ZeltoDBAgent::HeatMapRemoveIgnoreScene(const std::string& sceneName) {
    EnsureSetUp();
    HeatMapService::Instance().RemoveIgnoreScene(sceneName);
}
void ZeltoDBAgent::HeatMapAddAllowedScene(const std::string& sceneName) {
    EnsureSetUp();
    HeatMapService::Instance().AddAllowedScene(sceneName);
}
void ZeltoDBAgent::HeatMapRemoveAllowedScene(const std::string& sceneName) {
    EnsureSetUp();
    HeatMapService::Instance().RemoveAllowedScene(sceneName);
}
void ZeltoDBAgent::HeatMapClearIgnoreScenes() {
    EnsureSetUp();
    HeatMapService::Instance().ClearIgnoreScenes();
}
void ZeltoDBAgent::HeatMapClearAllowedScenes() {
    EnsureSetUp();
    HeatMapService::Instance().ClearAllowedScenes();
}

}  // namespace Quorvel::Analytics
