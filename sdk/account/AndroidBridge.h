#pragma once
// The bridge on the Android side's account SDK: the wrapper
// (kAccountWrapperClass, made by the constructor; its AndroidException
// reaches the caller), and the optional one-click (kPhoneAuthClass) and
// WeChat (kWechatAuthClass) modules, null when they cannot be made.
//
// Initialize observes the first server configuration (the carrier
// pre-fetch: one handler-less AccelerateLoginPage per enabled auth item of
// category 13) and, for the bridge's life, "MoblieCarrier_CloseLoginPage"
// (QuitLoginPage). Callbacks run where the Android side answers.
#include <memory>
#include <optional>
#include <string>

#include "platform/android/AndroidObject.h"
#include "sdk/account/NativeBridge.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class AndroidBridge final : public INativeBridgeService {
public:
    AndroidBridge();

    void Initialize() override;
    void Authorize(const ILoginOptions& options,
                   Core::ResultCallable<ProviderAuthorizePtr> callable) override;
    void Authorize(AccountProviders providers,
                   Core::ResultCallable<ProviderAuthorizePtr> callable) override;
    void TryOpenMiniGame(const IMiniGameConfig& config) override;
    void RegenerateGuestId() override;
    void OpenConsumerService(const std::string& url) override;
    void Toast(const std::string& message) override;
    void EnableAnalysis(const std::string& accessKeyId, const std::string& accessKeySecret,
                        const std::string& endPoint) override;
    void ReportAnalysisEvent(const std::string& eventName, const std::string& jsonParams) override;
    void ContinueAuthorizeProcess(const std::string& nativeData) override;
    void AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult> callable) override;
    void QuitLoginPage() override;

    // The configuration module, looked up at each read.
    std::shared_ptr<Core::IRegisterConfiguration> SdkConfiguration() const;

    const platform::android::AndroidObject AndroidObject;
    const std::optional<platform::android::AndroidObject> PhoneAuthObject;
    const std::optional<platform::android::AndroidObject> WechatAuthObject;

private:
    void OnServerConfigUpdatedNotification(const Core::AppServerConfigPtr& config);

    Core::NotificationObserver prefetchObserver_;  // until the first server configuration
    Core::NotificationObserver closeObserver_;     // for the bridge's life
};

}  // namespace Quorvel::Sdk::Account
