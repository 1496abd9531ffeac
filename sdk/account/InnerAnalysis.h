#pragma once
// The account SDK's analytics reporter: enables the Android side's
// analytics client and forwards page views, button clicks and click results
// as named events with JSON properties through the bridge. Every event
// carries "app_id" and "sdk_version" "2.6.6", added last.
//
// The mainland credentials (a pair for Release, a pair for every other
// environment) and the ingest endpoint are deploy-time settings
// (AnalyticsSettings: set by the player or a test, else read once from the
// environment); none is in the source tree, and no line or file shows a
// pair. Without the pair in use or the endpoint, Initialize warns and skips
// enabling; events still go to the bridge. Main thread.
#include <stdexcept>
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/NativeBridge.h"

namespace Quorvel::Sdk::Account {

struct AnalyticsCredentials {
    std::string AccessKeyId;
    std::string AccessKeySecret;
    bool Empty() const { return AccessKeyId.empty() || AccessKeySecret.empty(); }
};

struct AnalyticsConfig {
    AnalyticsCredentials MainlandRelease;
    AnalyticsCredentials MainlandTest;  // every environment but Release
    std::string EndPoint;

    // From QUORVEL_ANALYTICS_RELEASE_KEY_ID, _RELEASE_KEY_SECRET,
    // _TEST_KEY_ID, _TEST_KEY_SECRET and QUORVEL_ANALYTICS_ENDPOINT.
    static AnalyticsConfig FromEnvironment();
};

// The process's analytics settings; any thread.
class AnalyticsSettings {
public:
    // The environment's until Set.
    static AnalyticsConfig Get();
    static void Set(AnalyticsConfig config);
};

class InnerAnalysis {
public:
    static void Initialize();

    static void ReportEvent(const std::string& eventName, const std::string& jsonParams);
    static void ReportEvent(const std::string& eventName);
    // Null becomes {}; "app_id" and "sdk_version" are set on `params`
    // itself (the caller's object changes).
    static void ReportEvent(const std::string& eventName, platform::OrderedJson* params);
    // Any type with a JSON conversion; a failed conversion: Warning "上报 {0}
    // 失败，原因：事件参数转换失败：{1}" and {} is sent.
    template <class T>
    static void ReportEventObject(const std::string& eventName, const T& paramsObj) {
        platform::OrderedJson params = platform::OrderedJson::object();
        try {
            platform::OrderedJson converted = paramsObj;
            if (!converted.is_object())
                throw std::invalid_argument("the properties are not a JSON object");
            params = std::move(converted);
        } catch (const std::exception& e) {
            WarnConversion(eventName, e.what());
        }
        ReportEvent(eventName, &params);
    }

    static void ReportPageShow(const std::string& pageName);
    static void ReportButtonClick(const std::string& pageName, const std::string& buttonName,
                                  const std::string& postData, bool save);
    static void ReportButtonClickRes(const std::string& pageName, const std::string& buttonName,
                                     const std::string& postData, int resCode,
                                     const std::string& resMassage);
    static void SaveReportButtonClick(const std::string& pageName, const std::string& buttonName,
                                      const std::string& postData);
    static void ReportButtonClickResClear(int resCode, const std::string& resMassage);

    // "" until Initialize read the configuration.
    static std::string Id();
    // The pending click record.
    static platform::OrderedJson& TempParams();
    // Tests: the bridge to report through (null: NativeBridge::Instance()).
    static void SetBridge(INativeBridgeService* bridge);

private:
    static void WarnConversion(const std::string& eventName, const std::string& error);
};

}  // namespace Quorvel::Sdk::Account
