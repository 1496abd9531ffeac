#pragma once
// What both Android payment bridges share: the services they look up, the
// Android-side payment SDK, the options, the current order, the product
// cache and the missed receipts, and the steps of an order from its
// creation to its verification. AndroidBridgeV2 (the selected bridge) and
// the first-generation AndroidBridge differ only where they override.
//
// Threads: callbacks arrive on the main thread (Linux Android side and
// network); the page and the alert are opened on the main thread (posted
// when reached from another thread). The current order and the options
// belong to the one running payment. The product cache and the missed-receipt
// list are also reached by the missed-receipt checks: each keeps its lock.
// A bridge lives as long as the payment module.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"
#include "sdk/payments/AndroidSdkService.h"
#include "sdk/payments/ZeltoIAP.h"
#include "sdk/payments/ui/IPaymentUIHandler.h"

namespace platform {
class Dispatcher;
}

namespace Quorvel::Sdk::Payments {

inline constexpr const char* kMissReceiptNotification = "com.zelto.iap.miss.receipt";

class AndroidBridgeCore : public IBridgeMethods, public IPaymentUIHandler {
public:
    AndroidBridgeCore();
    ~AndroidBridgeCore() override;
    AndroidBridgeCore(const AndroidBridgeCore&) = delete;
    AndroidBridgeCore& operator=(const AndroidBridgeCore&) = delete;

    // Looks the services up, observes the missed receipts (and, with
    // `clearOnFinish`, the finish notification), then the SDK's InitSdk.
    void Setup() override;
    void FetchProductList(const std::vector<std::string>& productIdArray,
                          ProductListCallable callable) override;
    void CheckMissReceiptQueue() override;
    // The filter by service target.
    void UpdatePaymentOptions(const PaymentOptionList& paymentOptions) override;

    PaymentOptionList LoadUIPaymentOptions() override { return paymentOptions_; }
    IAPProductPtr SelectProduct() override;
    void OnPaymentExecuted(const PaymentOptionPtr& paymentOption) override;

    AndroidSdkService& SdkService() { return sdkService_; }
    const IAPOrderPtr& CurrentOrder() const { return innerOrder_; }
    // The cached record of the id, or null.
    IAPProductPtr CachedProduct(const std::string& id) const;
    std::size_t MissReceiptCount() const;

protected:
    struct Variant {
        bool clearOnFinish = true;        // the finish notification clears the current order
        bool productCheckInfo = true;     // the product check's Info lines; its Warning before the Failed step
        bool createdLogged = true;        // Info lines of the created order and the payment's start
        bool alertWithOneOption = true;   // 40021 raises the alert also without the page
        bool alipay6001Cancels = true;    // 6001 with Alipay is a cancel
    };
    explicit AndroidBridgeCore(Variant variant);

    // Opens the selection page with this bridge as its handler (main thread).
    void OpenSelectPage();
    void CreateZeltoOrder();
    // Dispatches `flow` for `order` (a copy of the pointer: the finish
    // notification may clear the current order during the dispatch).
    static void Notify(IAPOrderPtr order, OrderFlow flow, const ZeltoIAPErrorPtr& error = nullptr);
    // Runs on the main thread: now when on it, else posted.
    void OnMainThread(std::function<void()> action);

    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterConfiguration> coreConfiguration_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
    std::shared_ptr<Core::IRegisterCompliance> compliance_;
    PaymentOptionList paymentOptions_;  // main thread
    IAPOrderPtr innerOrder_;            // main thread: the current order
    bool pickedOnPage_ = false;         // main thread: the option came from the page

private:
    void CheckProductInfo(const IAPOrderPtr& order, std::function<void()> onFinishAction);
    void FailProduct(const IAPOrderPtr& order, const ZeltoIAPErrorPtr& error, const std::string& warning);
    void OnCreated(const IAPOrderPtr& order, const IAPCreateOrderRespone& answer);
    void OnCreateFailed(const IAPOrderPtr& order, const Core::ServiceError& error);
    void ExecutePayment(const IAPOrderPtr& order, const IAPCreateOrderRespone& answer);
    void VerifyZeltoOrder(const IAPOrderPtr& order, const AndroidPaymentDetails& paymentDetails);
    void OnMissReceipt(const Core::NotificationPayload& payload);
    void CheckMissReceiptFromServer(const std::vector<IAPReceipt>& receipts);

    Variant variant_;
    AndroidSdkService sdkService_;
    std::weak_ptr<platform::Dispatcher> mainThread_;  // taken at Setup

    mutable std::mutex cacheMutex_;  // guards cacheProductIds_ (callback threads)
    std::map<std::string, IAPProductPtr> cacheProductIds_;
    mutable std::mutex missMutex_;  // guards missReceipt_ (callback threads)
    std::vector<IAPReceipt> missReceipt_;

    Core::NotificationObserver observer_;  // last: its handlers use the fields above
};

}  // namespace Quorvel::Sdk::Payments
