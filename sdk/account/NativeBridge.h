#pragma once
// How the account module reaches the phone: one bridge object of the
// process (NativeBridge::Instance, an AndroidBridge), whose answers come
// back through the core's AndroidBridgeCallable on the thread the Android
// side answers on (Linux: the main thread, in a frame).
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/MiniGameConfig.h"
#include "sdk/account/ProviderAuthorize.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Account {

// The Android-side classes of the account SDK.
inline constexpr const char* kAccountWrapperClass = "com.quorvel.sdk.enginewrapper.ZeltoSdkWrapper4engine";
inline constexpr const char* kPhoneAuthClass = "com.quorvel.sdk.phone.engine.PhoneAuth4Engine";
inline constexpr const char* kWechatAuthClass = "com.quorvel.sdk.wechat.engine.WechatAuth4Engine";

// The version sent with the analytics client's events and its enabling.
inline constexpr const char* kAccountSdkVersion = "2.6.6";

class IMoblieCarrierSdk {
public:
    virtual ~IMoblieCarrierSdk() = default;
    // Pre-fetches the number and shows the carrier's one-click login page.
    // Default: fails with AccountSdkError(-1, "当前平台暂不支持功能").
    virtual void AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult> callable);
    // Closes that page. Default: nothing.
    virtual void QuitLoginPage() {}
};

class INativeBridgeService : public IMoblieCarrierSdk {
public:
    virtual void Initialize() = 0;
    virtual void Authorize(const ILoginOptions& options,
                           Core::ResultCallable<ProviderAuthorizePtr> callable) = 0;
    virtual void Authorize(AccountProviders providers,
                           Core::ResultCallable<ProviderAuthorizePtr> callable) = 0;
    // Default: Warning "未实现小程序跳转接口，无法打开小程序。".
    virtual void TryOpenMiniGame(const IMiniGameConfig& config);
    virtual void RegenerateGuestId() = 0;
    virtual void OpenConsumerService(const std::string& url) = 0;
    virtual void Toast(const std::string& message) = 0;
    // Default: Info "未实现数据分析服务接口，无法启用数据分析功能。".
    virtual void EnableAnalysis(const std::string& accessKeyId, const std::string& accessKeySecret,
                                const std::string& endPoint);
    // Default: Info "未实现数据分析服务接口，无法上报数据分析事件。".
    virtual void ReportAnalysisEvent(const std::string& eventName, const std::string& jsonParams);
    // Default: Warning "继续授权流程失败，未实现接口方法".
    virtual void ContinueAuthorizeProcess(const std::string& nativeData);
    // Default: false (nothing calls it).
    virtual bool HasService(const std::string& name);
};

class NativeBridge {
public:
    // The process's bridge, an AndroidBridge made on first use (thread-safe).
    // When the account wrapper cannot be created, its AndroidException
    // reaches the caller and the next call tries again.
    static INativeBridgeService& Instance();
};

}  // namespace Quorvel::Sdk::Account
