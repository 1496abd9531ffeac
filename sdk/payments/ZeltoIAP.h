#pragma once
// The payment module's public API: the facade ZeltoIAP (observers, the
// module instance, the game server's environment), the observer and the
// service the game calls. Every step of a payment reaches the observers
// through one dispatcher on the main thread; one Execute that is accepted
// ends in exactly one Completed or Failed step.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/Event.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Results.h"
#include "sdk/core/Services.h"
#include "sdk/payments/IAPModels.h"
#include "sdk/payments/PaymentOptions.h"
#include "sdk/payments/ZeltoIAPError.h"

namespace Quorvel::Sdk::Payments {

enum class GameServiceEnvTarget : int { Release = 0, Review = 1, Develop = 2 };
enum class OrderFlow : int { Create = 1, Paying = 2, Completed = 3, Failed = 4 };

// The game's observer: each action may be empty.
class IAPObserver {
public:
    std::function<void(const IAPOrderPtr&)> OnPaymentCreatedOrderAction;
    std::function<void(const IAPOrderPtr&)> OnPaymentProcessingAction;
    std::function<void(const IAPOrderPtr&)> OnPaymentCompletedAction;
    std::function<void(const IAPOrderPtr&, const ZeltoIAPErrorPtr&)> OnPaymentFailedAction;
    std::function<void(const std::shared_ptr<IAPOrderTemp>&)> OnMissOrderCheckSuccessAction;
};
using IAPObserverPtr = std::shared_ptr<IAPObserver>;

using ProductListCallable = Core::ResultCallable<std::vector<IAPProductPtr>>;
using MissReceiptHandler = std::function<void(const std::vector<IAPReceipt>&)>;

class IAPConfig {
public:
    // An empty app id: Error "初始化配置 AppID 不可为空，请检查配置项。", AppID unset.
    explicit IAPConfig(const std::string& appId);
    const std::optional<std::string>& AppID() const { return appId_; }
    bool EnableSandBoxEnv = false;

private:
    std::optional<std::string> appId_;
};

// A platform bridge.
class IBridgeMethods {
public:
    virtual ~IBridgeMethods() = default;
    virtual void Setup() = 0;
    virtual void FetchProductList(const std::vector<std::string>& productIdArray,
                                  ProductListCallable callable) = 0;
    virtual void CheckMissReceiptQueue() = 0;
    virtual void ExecutePay(const IAPOrder& order) = 0;
    virtual void UpdatePaymentOptions(const PaymentOptionList&) {}
};

class IZeltoIAPService {
public:
    virtual ~IZeltoIAPService() = default;
    // The handler lives as long as the returned subscription.
    virtual Core::Subscription AddMissReceiptHandler(MissReceiptHandler handler) = 0;
    virtual void FetchProductList(
        const std::vector<std::string>& productIdArray,
        std::function<void(const std::vector<IAPProductPtr>&)> onSuccessHandler,
        std::function<void(const ZeltoIAPErrorPtr&)> onFailureHandler) = 0;
    virtual void Execute(const IAPOrder& order) = 0;
    virtual void CheckMissReceiptQueue() = 0;
};

class NativeBridgeService;

class ZeltoIAP {
public:
    static constexpr const char* Version = "2.6.2";
    static constexpr const char* kPaymentProcessFinished = "com.zelto.iap.pay.finish";

    static bool DebugLog();
    static void SetDebugLog(bool enable);
    static IZeltoIAPService& Service();
    static NativeBridgeService& Bridge();

    // Main thread.
    static std::string OpenId();
    static void SetOpenId(std::string value);
    static GameServiceEnvTarget GameServiceEnvironment();
    static void SetGameServiceEnvironment(GameServiceEnvTarget value);

    // Registration order; one entry per object. Any thread (one lock).
    static void AddPayObserver(const IAPObserverPtr& observer);
    static void RemovePayObserver(const IAPObserverPtr& observer);
    static void RemoveAllPayObserver();

    // The dispatcher: one copy of the order for all observers; Completed and
    // Failed first post the finish notification. An observer's exception is
    // one Error line and skips the rest of that step. Main thread.
    static void NotifyPayObserver(const IAPOrder& order, OrderFlow flow,
                                  const ZeltoIAPErrorPtr& error = nullptr);
    static void NotifyPayOrderTemp(const IAPOrderTemp& temp);
    // "prod", "shenhe" (Review), "test" (Develop).
    static std::string GetServiceEnvTarget();
};

// The bridge of this platform: AndroidBridgeV2 (DefaultBridge and the
// first-generation AndroidBridge are built, never selected).
std::shared_ptr<IBridgeMethods> CreatePlatformBridge();

class NativeBridgeService final : public IZeltoIAPService, public virtual Core::IZeltoModule {
public:
    static constexpr const char* kIdentifier = "quorvel.zeltosdk.iap.plugins";

    Core::Subscription AddMissReceiptHandler(MissReceiptHandler handler) override;
    void FetchProductList(const std::vector<std::string>& productIdArray,
                          std::function<void(const std::vector<IAPProductPtr>&)> onSuccessHandler,
                          std::function<void(const ZeltoIAPErrorPtr&)> onFailureHandler) override;
    void Execute(const IAPOrder& order) override;
    void CheckMissReceiptQueue() override;

    std::string Identifier() const override { return kIdentifier; }
    int Level() const override { return Core::ModuleLevel::Payments; }
    void Setup() override;

    // Raises the missed-receipt handlers (a caught error is one Error line).
    void PostMissReceiptData(const std::vector<IAPReceipt>& receipts);
    // The bridge; before set-up throws std::logic_error
    // "ZeltoIAP 未初始化，请先调用 ZeltoInitializer.Start() 方法。".
    IBridgeMethods& BridgeMethods() const;
    bool IsPaying() const { return paying_; }
    bool IsSetup() const { return setup_; }

    void OnServerInfoUpdated(const Core::AppServerConfig& config);
    void OnAccountLoginAction();
    void OnAccountLogoutAction();

    // Tests: the bridge set-up creates (null: CreatePlatformBridge()).
    static void SetBridgeFactory(std::function<std::shared_ptr<IBridgeMethods>()> factory);

private:
    void InnerSetup(IAPConfig config);

    std::shared_ptr<IBridgeMethods> initBridge_;
    bool setup_ = false;   // main thread
    bool paying_ = false;  // main thread: the one-payment guard
    std::optional<IAPConfig> config_;
    std::shared_ptr<Core::IRegisterConfiguration> coreConfig_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
    Core::Event<const std::vector<IAPReceipt>&> missReceiptEvents_;
    Core::Subscription loginSubscription_;
    Core::Subscription logoutSubscription_;
    Core::NotificationObserver observer_;
};

// The load-time hook: registers the module instance with the registry.
void RegisterPaymentModules();

}  // namespace Quorvel::Sdk::Payments
