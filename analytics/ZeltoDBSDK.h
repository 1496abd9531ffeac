#pragma once
// The game's analytics facade. Main thread (OnInitCompleted's handlers may
// be added and removed from any thread).
#include <cstdint>
#include <string>

#include "analytics/ZeltoDBConfig.h"
#include "analytics/ZeltoDBEnums.h"
#include "platform/base/Event.h"

namespace Quorvel::Analytics {

class ZeltoDBSDK {
public:
    static constexpr const char* Version = "0.9.28";

    // (isSuccess, message): the Android library finished its start-up.
    static platform::Event<bool, const std::string&>& OnInitCompleted();

    static void Initialize(ZeltoDBConfig& config);
    [[deprecated("请使用 ZeltoDBSDK.Initialize(ZeltoDBConfig config) 方法")]] static void
    Initialize(const std::string& keyID, const std::string& keySecret);
    [[deprecated("请使用 ZeltoDBSDK.Initialize(ZeltoDBConfig config) 方法")]] static void
    Initialize(const std::string& keyID, const std::string& keySecret,
               const std::string& endPoint);

    static void SetSDKStatus(ZeltoDBReportStatus status);
    [[deprecated("请使用带 ZeltoDBReportStatus 枚举参数的 SetSDKStatus 方法")]] static void
    SetSDKStatus(EnumConstants::DBSDK_STATUS_ENUM status);
    static void SetSDKSendType(ZeltoDBReportType type);
    [[deprecated("请使用带 ZeltoDBReportType 枚举参数的 SetSDKSendType 方法")]] static void
    SetSDKSendType(EnumConstants::DBSDK_SEND_TYPE_ENUM sendType);

    static void SetUserId(const std::string& userId);  // "" = ClearUserId
    static void ClearUserId();
    static void SetAccountId(const std::string& accountId);
    static void ClearAccountId();
    static void SetOpenId(const std::string& openId);  // neither kept nor sent
    static void ClearOpenId();
    static std::string GetDeviceId();
    static void SetReportInterval(std::int32_t interval);
    static void SetReportLimit(std::int32_t limit);
    static std::string GetAppType();
    static void Flush();
    static void Reset();

    // The click heat map (each makes the collector on first use). The first
    // StartHeatMapAnalysis keeps the 0.25 s throttle (the collector's
    // throttler does not exist before its first frame); later positive
    // intervals set it. The two clears start no agent set-up.
    static void StartHeatMapAnalysis(float interval);
    static void SetHeatMapInterval(float interval);
    static void StopHeatMapAnalysis();
    static void AddHeatMapIgnoreScene(const std::string& sceneName);
    static void RemoveHeatMapIgnoreScene(const std::string& sceneName);
    static void AddHeatMapAllowedScene(const std::string& sceneName);
    static void RemoveHeatMapAllowedScene(const std::string& sceneName);
    static void HeatMapClearIgnoreScenes();
    static void HeatMapClearAllowedScenes();

    // Raises OnInitCompleted when it has handlers (internal).
    static void AttackInitEvent(bool isSuccess, const std::string& message);
};

}  // namespace Quorvel::Analytics
