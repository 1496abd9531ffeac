#pragma once
// The analytics module's holder of the platform agent, the key pair and the
// ids (the A/B client reads them here). Its static set-up runs at the first
// use: the facade's operations (not OnInitCompleted's add and remove, nor
// the heat-map clears) and ZDBEvent. A set-up that fails throws to the call
// that started it and runs again at the next; no half-built agent is kept.
// Main thread; Initialize holds lockObject for its whole run.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "analytics/IZeltoDBAgent.h"
#include "analytics/ZeltoDBConfig.h"

namespace Quorvel::Analytics {

class ZeltoDBAgent {
public:
    static constexpr const char* kAppType = "native";

    // The steps of the configuration, in order, under lockObject; a failure
    // of an unguarded Android call ends it (after the lock is freed). An
    // empty endPoint is replaced, in `config` itself, by DefaultEndPoint().
    static void Initialize(ZeltoDBConfig& config);

    // The ingest address used when a configuration names none: a setting
    // (build default QUORVEL_ANALYTICS_DEFAULT_ENDPOINT, "https://ingest.invalid/").
    // Refuses (std::invalid_argument) addresses the server-address rule refuses.
    static std::string DefaultEndPoint();
    static void SetDefaultEndPoint(const std::string& url);

    static const std::string& AppType();
    static const std::string& KeyID();
    static const std::string& KeySecret();
    static const std::string& UserId();
    static const std::string& AccountId();

    static void SetUserId(const std::string& userId);
    static void SetAccountId(const std::string& accountId);
    static void SetOpenId(const std::string& openId);
    static void SetChannel(const std::string& channel);
    static void SetDeviceId(const std::string& deviceId);
    static std::string GetDeviceId();
    static void SetReportInterval(std::int32_t interval);
    static void SetReportLimit(std::int32_t limit);
    static void SetSDKStatus(ZeltoDBReportStatus status);
    static void SetSDKSendType(ZeltoDBReportType type);
    static void Flush();
    static void ReportEvent(const std::string& eventName, platform::OrderedJson jsonObject);
    static void ReportMutation(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                               platform::OrderedJson jsonObject);
    static void SetOAIDFileData(const std::string& data);
    static void SetOAIDFileName(const std::string& name);
    static std::string GetAppType();
    static void Reset();

    // The click collector's controls (HeatMapService).
    static void HeatMapStart(float interval);  // interval > 0 sets the throttle once it exists
    static void HeatMapInterval(float interval);
    static void HeatMapStop();
    static void HeatMapAddIgnoreScene(const std::string& sceneName);
    static void HeatMapRemoveIgnoreScene(const std::string& sceneName);
    static void HeatMapAddAllowedScene(const std::string& sceneName);
    static void HeatMapRemoveAllowedScene(const std::string& sceneName);
    static void HeatMapClearIgnoreScenes();
    static void HeatMapClearAllowedScenes();

    // Runs the static set-up when it has not run (or failed). Throws its error.
    static void EnsureSetUp();
    static bool IsSetUp();
    // The platform agent (sets up first).
    static IZeltoDBAgent& Agent();
};

}  // namespace Quorvel::Analytics
