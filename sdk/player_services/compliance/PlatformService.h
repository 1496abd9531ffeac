#pragma once
// The play-time countdown and the health dialogs on the Android side
// ("com.quorvel.sdk.compliance.engine.ZeltoSdkComplianceWrapper4Engine").
// Main thread: the stored actions and the dialog-key map are touched only
// there (the Android side posts its notifications to the main thread).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/android/AndroidObject.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Compliance {

inline constexpr const char* kComplianceWrapperClass =
    "com.quorvel.sdk.compliance.engine.ZeltoSdkComplianceWrapper4Engine";
inline constexpr const char* kTimeUpNotification = "SDK.Compliance.TimeUp";
inline constexpr const char* kTimeLeftNotification = "SDK.Compliance.TimeLeft";
inline constexpr const char* kOnOkNotification = "SDK.Compliance.OnOk";

class IPlatformComplianceService {
public:
    virtual ~IPlatformComplianceService() = default;
    virtual void StartupAntiAddictionCountdown(int seconds, std::function<void()> timeUp,
                                               std::function<void(int)> timeLeft) = 0;
    virtual void StopAntiAddictionCountdown() = 0;
    virtual void ResetComplianceWarning() = 0;
    virtual void OpenAlertUI(const std::string& title, const std::string& content,
                             const std::string& buttonText, std::function<void()> onOk) = 0;
    virtual int GetCurrentTimerSeconds() = 0;
};

class ComplianceForAndroid final : public IPlatformComplianceService {
public:
    // Creates the Android-side object and observes its three notifications.
    ComplianceForAndroid();

    void StartupAntiAddictionCountdown(int seconds, std::function<void()> timeUp,
                                       std::function<void(int)> timeLeft) override;
    void StopAntiAddictionCountdown() override;
    void ResetComplianceWarning() override;
    void OpenAlertUI(const std::string& title, const std::string& content, const std::string& buttonText,
                     std::function<void()> onOk) override;
    int GetCurrentTimerSeconds() override;

    void HandleTimeUp();
    void HandleTimeLeft(const std::string& text);
    void HandleOk(const std::string& key);

    std::function<void()> OnAntiAddictionTimeUp;         // main thread
    std::function<void(int)> OnAntiAddictionTimeLeft;    // main thread
    std::map<std::string, std::function<void()>> OnOkAction;  // main thread

private:
    // Calls `method`; an Android-side failure is one Error line.
    template <class... A>
    void CallSide(const char* method, A&&... args);

    std::unique_ptr<platform::android::AndroidObject> AndroidObj;
    Core::NotificationObserver observer_;  // last: unsubscribes first
};

class PlatformService {
public:
    PlatformService() : Service(std::make_unique<ComplianceForAndroid>()) {}
    explicit PlatformService(std::unique_ptr<IPlatformComplianceService> service) : Service(std::move(service)) {}
    std::unique_ptr<IPlatformComplianceService> Service;
};

// Parses a 32-bit integer text (sign, digits, blanks around); false otherwise.
bool ParseSeconds(const std::string& text, int& out);

}  // namespace Quorvel::Sdk::Compliance
