#pragma once
// The Android platform agent: every call goes to the Android-side analytics
// library "com.quorvel.eventAnalyzer.ZeltoBridge". Guarded calls drop any
// failure of the bridge silently; unguarded ones ("setPresetData",
// "registerNotification", the OAID calls, the load-time hook's) throw
// platform::android::AndroidException to the caller. Main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/IZeltoDBAgent.h"
#include "analytics/ZeltoDBNotificationCenter.h"
#include "platform/android/AndroidObject.h"
#include "platform/android/EnginePlayerClass.h"

namespace Quorvel::Analytics {

class ZeltoDBAndroidAgent final : public IZeltoDBAgent, private ZeltoDBObserver {
public:
    static constexpr const char* ZELTO_BRIDGE_CLASS = "com.quorvel.eventAnalyzer.ZeltoBridge";
    static constexpr const char* ENGINE_CLASS = platform::android::kEnginePlayerClass;
    static constexpr const char* kSystemClockClass = "android.os.SystemClock";
    static constexpr const char* kInitCompleteNotification = "zeltodb.init.complete";

    // Makes the bridge object, hands a new listener to "registerNotification"
    // and observes "zeltodb.init.complete". Throws AndroidException.
    ZeltoDBAndroidAgent();

    // The load-time hook: elapsedRealtime of "android.os.SystemClock", then
    // the bridge class's static "initNtpServer" (no bridge object). Unguarded.
    static void OnSubSystemInit();
    static std::int64_t SubSystemInitTimeMs() { return _sOnSubSystemInitInTimeMills.load(); }

    std::int32_t Initialize(const std::string& accessKeyId, const std::string& accessKeySecret,
                            const std::string& endPoint) override;
    void SetPresetSdkType(const std::string&) override {}
    void SetOAIDCertAssetName(const std::string& name) override;
    void SetOAIDCertInfo(const std::string& data) override;
    void Flush() override;
    void ReportMutation(ZeltoDBMutationType mutationType, ZeltoDBMutationOperate operateType,
                        platform::OrderedJson jsonObject) override;
    void ReportEvent(const std::string& eventName, platform::OrderedJson jsonObject) override;
    void SetChannel(const std::string& channel) override;
    std::string GetDeviceId() override;
    void SetDeviceId(const std::string& deviceID) override;
    void SetReportInterval(std::int32_t interval) override;
    void SetReportLimit(std::int32_t limit) override;
    void SetSDKSendType(ZeltoDBReportType reportType) override;
    void SetSDKStatus(ZeltoDBReportStatus reportStatus) override;
    void SetUserId(const std::string& userId) override;
    void SetAccountId(const std::string& accountId) override;
    void SetOpenId(const std::string&) override {}
    void SetSDKVersion(const std::string& sdkVersion) override;
    void SetPresetData(const std::string& key, const std::string& value) override;

    // Not in the interface; nothing calls them.
    void EnableDebug();
    void getUniqueIdentify();

    // The accumulated preset object (tests).
    const platform::OrderedJson& PresetJson() const { return jsonObject_; }

private:
    // Cached Android handles, made on first need.
    platform::android::AndroidObject& ZeltoBridge();
    platform::android::AndroidObject& ZeltoInstance();
    platform::android::AndroidObject& EngineActivity();
    // Runs an instance call and drops any failure of the bridge.
    template <class F>
    void Guarded(F&& call) noexcept {
        try {
            call();
        } catch (...) {
        }
    }
    void OnInitComplete(const ZeltoDBNotificationValue& value);

    static std::atomic<std::int64_t> _sOnSubSystemInitInTimeMills;  // hook writes, main reads

    std::optional<platform::android::AndroidObject> mZeltoBridge_;
    std::optional<platform::android::AndroidObject> mZeltoInstance_;
    std::optional<platform::android::AndroidObject> mEngineActivity_;
    std::shared_ptr<AndroidNotificationMessage> listener_;
    platform::OrderedJson jsonObject_ = platform::OrderedJson::object();
};

// Removes every top-level member whose value is a JSON object (arrays,
// nulls and scalars stay; nested levels are not visited).
struct JObjectVerifyExtension {
    static void Verify(platform::OrderedJson& jsonObject);
};

}  // namespace Quorvel::Analytics
