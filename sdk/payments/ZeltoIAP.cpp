/*
 * Ties the payment module together: it keeps the observer list, dispatches payment steps to it,
 * and lets one payment run at a time. NativeBridgeService::Setup looks up the core services,
 * subscribes to their events and creates the platform bridge. Execute then takes the paying_ guard
 * and hands the order to the sandbox service or the bridge. Steps come back through
 * NotifyPayObserver, which posts the finish notification on Completed or Failed; that post clears
 * paying_. The facade and the module registry share one NativeBridgeService, and the observer list
 * is the only state under a lock.
 */
#include "sdk/payments/ZeltoIAP.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/payments/AnalysisReport.h"
#include "sdk/payments/AndroidBridgeV2.h"
#include "sdk/payments/IAPConfigRunner.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/SandboxPaymentService.h"
#include "sdk/payments/SimulatePaymentService.h"

namespace Quorvel::Sdk::Payments {
namespace {

constexpr const char* kNotSetUp = "ZeltoIAP 未初始化，请先调用 ZeltoInitializer.Start() 方法。";

struct FacadeState {
    std::mutex mutex;  // guards observers (any thread)
    std::vector<IAPObserverPtr> observers;
    std::string openId;  // main thread
    GameServiceEnvTarget environment = GameServiceEnvTarget::Release;  // main thread
};

FacadeState& State() {
    static auto* state = new FacadeState();  // lives until the process ends
    return *state;
}

// Copies the list under the lock and releases it before any callback runs. An action can therefore
// add or remove observers without locking the mutex a second time, and an observer removed
// meanwhile stays alive until the running loop ends.
std::vector<IAPObserverPtr> ObserverSnapshot() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.observers;
}

// Holds the optional replacement for the platform bridge; an empty function means
// CreatePlatformBridge is used.
std::function<std::shared_ptr<IBridgeMethods>()>& BridgeFactory() {
    static std::function<std::shared_ptr<IBridgeMethods>()> factory;  // main thread
    return factory;
}

// Debug builds: the module's state belongs to the main thread.
void CheckMainThread() {
#ifndef NDEBUG
    // Without a current player there is no main thread to compare with, so the check is skipped.
    if (platform::Player::HasCurrent())
        assert(platform::Player::Current().MainThread().IsMainThread());
#endif
}

// Must be called from inside a catch block, since it reads the exception being handled there.
void LogObserverError() {
    Logger::LogError(platform::Format("观察者回调异常 - {0}",
                                      Core::ExceptionText(std::current_exception())));
}

}  // namespace

bool ZeltoIAP::DebugLog() { return Logger::Manager().Enable(); }
void ZeltoIAP::SetDebugLog(bool enable) { Logger::Manager().SetEnable(enable); }

namespace {
// Both the facade and RegisterPaymentModules take the object from here, so the module that the
// registry sets up is the one the game calls.
const std::shared_ptr<NativeBridgeService>& BridgeInstance() {
    static const auto instance = std::make_shared<NativeBridgeService>();  // process lifetime
    return instance;
}
}  // namespace

NativeBridgeService& ZeltoIAP::Bridge() { return *BridgeInstance(); }

IZeltoIAPService& ZeltoIAP::Service() { return Bridge(); }

std::string ZeltoIAP::OpenId() { return State().openId; }
void ZeltoIAP::SetOpenId(std::string value) { State().openId = std::move(value); }
GameServiceEnvTarget ZeltoIAP::GameServiceEnvironment() { return State().environment; }
void ZeltoIAP::SetGameServiceEnvironment(GameServiceEnvTarget value) {
    State().environment = value;
}

void ZeltoIAP::AddPayObserver(const IAPObserverPtr& observer) {
    if (!observer)
        return;
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Compares pointers: adding the same object twice keeps its first position, while two objects
    // with equal actions are two entries.
    if (std::find(state.observers.begin(), state.observers.end(), observer) ==
        state.observers.end())
        state.observers.push_back(observer);
}

void ZeltoIAP::RemovePayObserver(const IAPObserverPtr& observer) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // A null or unknown observer leaves the list as it was. A step already being dispatched works
    // on its snapshot and can still call the removed observer.
    std::erase(state.observers, observer);
}

void ZeltoIAP::RemoveAllPayObserver() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.observers.clear();
}

void ZeltoIAP::NotifyPayObserver(const IAPOrder& order, OrderFlow flow,
                                 const ZeltoIAPErrorPtr& error) {
    CheckMainThread();
    // All observers get this same clone, so a change made to it by one is seen by the next, but
    // the caller's order object is not handed out.
    const IAPOrderPtr copy = order.Clone();
    // Posted ahead of the observer loop, so the paying_ guard is already released when the actions
    // run: a Completed or Failed action can start the next payment with Execute. It also means
    // that an action that throws cannot keep the guard held.
    if (flow == OrderFlow::Completed || flow == OrderFlow::Failed)
        Core::NotificationCenter::Default().Post(kPaymentProcessFinished);
    // A copy of the list: changes made by an action apply from the next step.
    for (const auto& observer : ObserverSnapshot()) {
        try {
            switch (flow) {
                case OrderFlow::Create:
                    AnalysisReport::ChargeOrder(*copy);
                    if (observer->OnPaymentCreatedOrderAction)
                        observer->OnPaymentCreatedOrderAction(copy);
                    break;
                case OrderFlow::Paying:
                    if (observer->OnPaymentProcessingAction)
                        observer->OnPaymentProcessingAction(copy);
                    break;
                case OrderFlow::Completed:
                    AnalysisReport::ChargeComplete(*copy, nullptr);
                    if (observer->OnPaymentCompletedAction)
                        observer->OnPaymentCompletedAction(copy);
                    break;
                case OrderFlow::Failed:
                    AnalysisReport::ChargeComplete(*copy, error.get());
                    if (observer->OnPaymentFailedAction)
                        observer->OnPaymentFailedAction(copy, error);
                    break;
                default: break;
            }
        } catch (...) {
            LogObserverError();
            return;
        }
    }
}

// Unlike a payment step, this gives each observer its own clone and posts no finish notification,
// so a payment in progress keeps its guard. An exception is logged and ends the loop for the
// remaining observers.
void ZeltoIAP::NotifyPayOrderTemp(const IAPOrderTemp& temp) {
    for (const auto& observer : ObserverSnapshot()) {
        if (!observer->OnMissOrderCheckSuccessAction)
            continue;
        try {
            observer->OnMissOrderCheckSuccessAction(temp.Clone());
        } catch (...) {
            LogObserverError();
            return;
        }
    }
}

std::string ZeltoIAP::GetServiceEnvTarget() {
    switch (GameServiceEnvironment()) {
        case GameServiceEnvTarget::Review: return "shenhe";
        case GameServiceEnvTarget::Develop: return "test";
        // Covers Release and also any integer cast to the enum that has no case above.
        default: return "prod";
    }
}

std::shared_ptr<IBridgeMethods> CreatePlatformBridge() { return std::make_shared<AndroidBridgeV2>(); }

IAPConfig::IAPConfig(const std::string& appId) {
    if (appId.empty()) {
        Logger::LogError("初始化配置 AppID 不可为空，请检查配置项。");
        return;
    }
    appId_ = appId;
}

// The factory is read once, by the InnerSetup that creates the bridge, so it has to be set before
// set-up to have an effect.
void NativeBridgeService::SetBridgeFactory(
    std::function<std::shared_ptr<IBridgeMethods>()> factory) {
    BridgeFactory() = std::move(factory);
}

void NativeBridgeService::Setup() {
    auto& registry = Core::ModuleRegister::Service();
    coreConfig_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    // The subscriptions are kept in members because a handler lives only as long as its
    // subscription. Capturing this relies on the module instance living as long as the process.
    if (accountService_) {
        loginSubscription_ = accountService_->OnLoginEvent().Add([this] { OnAccountLoginAction(); });
        logoutSubscription_ =
            accountService_->OnLogoutEvent().Add([this] { OnAccountLogoutAction(); });
    }
    Core::NotificationCenter::Default().AddObserver(
        observer_, Core::NotificationSdkKeys::ServerConfigUpdated,
        [this](const Core::AppServerConfigPtr& config) {
            if (config)
                OnServerInfoUpdated(*config);
        });
    // Without a configuration service the app id is empty: IAPConfig logs an error, AppID stays
    // unset, and set-up still goes on.
    InnerSetup(IAPConfig(coreConfig_ ? coreConfig_->AppID() : std::string()));
    Logger::Info("初始化成功");
}

void NativeBridgeService::InnerSetup(IAPConfig config) {
    if (setup_)
        return;
    config_ = std::move(config);
    // The first pair of parentheses fetches the stored function, the second runs it.
    initBridge_ = BridgeFactory() ? BridgeFactory()() : CreatePlatformBridge();
    // Before the bridge's own subscription: a post releases the guard first.
    Core::NotificationCenter::Default().AddObserver(observer_, ZeltoIAP::kPaymentProcessFinished,
                                                    [this] { paying_ = false; });
    initBridge_->Setup();
    SimulatePaymentService::Instance().Setup();
    if (coreConfig_ && coreConfig_->Environment() == Core::ServiceEnvironment::Invitation)
        SandboxPaymentService::Instance().Setup();
    // Set last, so while the bridge and the services are being set up IsSetup is still false and
    // Execute would throw.
    setup_ = true;
}

IBridgeMethods& NativeBridgeService::BridgeMethods() const {
    // Tests the bridge pointer and not setup_, so the bridge can already be reached while its own
    // Setup is running.
    if (!initBridge_)
        throw std::logic_error(kNotSetUp);
    return *initBridge_;
}

// Checks run in a fixed order: payment in progress, network, set-up. An order refused because
// another is in progress is only logged; observers get no Failed step for it, and the running
// payment is not disturbed.
void NativeBridgeService::Execute(const IAPOrder& order) {
    CheckMainThread();
    if (paying_) {
        Logger::LogWarning("已有一项交易正在进行中，请等待完成后再发起。");
        return;
    }
    // Tested before set-up, so an offline call on a module that is not set up gives a Failed step
    // and no exception. The guard has not been taken yet at this point.
    if (platform::Player::Current().Facts().reachability ==
        platform::InternetReachability::NotReachable) {
        ZeltoIAP::NotifyPayObserver(order, OrderFlow::Failed,
                                    ZeltoIAPError::NetworkConnectFailed());
        Logger::LogWarning("网络连接异常，请检查网络后重试。");
        return;
    }
    if (!setup_)
        throw std::logic_error(kNotSetUp);
    // Taken before the order is handed over, because a payment can fail inside ExecutePay itself.
    // The finish notification then clears the flag; setting it after the call would leave it true
    // and block later payments.
    paying_ = true;
    if (coreConfig_ && coreConfig_->Environment() == Core::ServiceEnvironment::Invitation) {
        // The environment is read live: set-up may have seen another one.
        SandboxPaymentService::Instance().Setup();
        SandboxPaymentService::Instance().ExecutePay(order);
    } else {
        initBridge_->ExecutePay(order);
    }
}

void NativeBridgeService::FetchProductList(
    const std::vector<std::string>& productIdArray,
    std::function<void(const std::vector<IAPProductPtr>&)> onSuccessHandler,
    std::function<void(const ZeltoIAPErrorPtr&)> onFailureHandler) {
    // The game's callbacks are wrapped so that an exception thrown by one is logged and does not
    // travel back into the code that delivers the result.
    auto success = [onSuccessHandler](const std::vector<IAPProductPtr>& products) {
        if (!onSuccessHandler)
            return;
        try {
            onSuccessHandler(products);
        } catch (...) {
            LogObserverError();
        }
    };
    // Nothing to ask for: success is called at once with an empty list. This returns before
    // BridgeMethods is reached, so it works even before set-up, where a non-empty list throws.
    if (productIdArray.empty()) {
        success({});
        return;
    }
    auto failure = [onFailureHandler](const Core::ServiceError& error) {
        if (!onFailureHandler)
            return;
        try {
            onFailureHandler(WarpperServiceError::ToIAPError(error));
        } catch (...) {
            LogObserverError();
        }
    };
    BridgeMethods().FetchProductList(productIdArray, ProductListCallable(success, failure));
}

void NativeBridgeService::CheckMissReceiptQueue() { BridgeMethods().CheckMissReceiptQueue(); }

Core::Subscription NativeBridgeService::AddMissReceiptHandler(MissReceiptHandler handler) {
    // Each handler catches its own exceptions, so one that throws does not interrupt the raise. An
    // empty handler still returns a subscription but does nothing.
    return missReceiptEvents_.Add([handler = std::move(handler)](
                                      const std::vector<IAPReceipt>& receipts) {
        if (!handler)
            return;
        try {
            handler(receipts);
        } catch (...) {
            LogObserverError();
        }
    });
}

void NativeBridgeService::PostMissReceiptData(const std::vector<IAPReceipt>& receipts) {
    // With no handler subscribed the receipts are dropped here, not stored for a later one.
    if (missReceiptEvents_.HasHandlers())
        missReceiptEvents_.Raise(receipts);
}

// Turns the server's pay items into options and passes them to the bridge. A conversion or update
// that throws is logged and not passed on to the notification's sender.
void NativeBridgeService::OnServerInfoUpdated(const Core::AppServerConfig& config) {
    try {
        const auto options = PaymentOptions::ToPaymentOptions(config.PayItems);
        // Setup subscribes to the config notification before InnerSetup creates the bridge, so the
        // pointer can still be null here.
        if (initBridge_)
            initBridge_->UpdatePaymentOptions(options);
        Logger::Info(PaymentOptions::EnabledLine(options));
    } catch (...) {
        Logger::LogError(platform::Format("支付配置处理失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

void NativeBridgeService::OnAccountLoginAction() {
    try {
        LifeCycleManager::StartUpdateConfig();
    } catch (...) {
        Logger::LogError(platform::Format("支付配置处理失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

// The counterpart of the login action: simulation is switched off first, then the config updates
// started at login are stopped.
void NativeBridgeService::OnAccountLogoutAction() {
    try {
        IAPConfigSettings::SetEnableSimulate(false);
        LifeCycleManager::StopUpdateConfig();
        Logger::Info("用户已退出登录，支付配置已重置");
    } catch (...) {
        Logger::LogError(platform::Format("支付配置处理失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

void RegisterPaymentModules() {
    Core::ModuleRegister::Service().Register(BridgeInstance());
}

}  // namespace Quorvel::Sdk::Payments
