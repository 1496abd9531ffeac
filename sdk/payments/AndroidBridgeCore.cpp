/*
 * Carries an order from product check through creation, payment and verification, each step
 * starting the next from its success callback and reporting progress or failure through Notify.
 * Setup has to run first, because the steps use the services it looks up. The callbacks hold the
 * order by shared pointer, so a running payment goes on even after innerOrder_ is cleared or
 * replaced. Missed receipts take a separate path: a notification brings them in, the server
 * verifies them, and they wait in missReceipt_ until CheckMissReceiptQueue hands them over.
 */
#include "sdk/payments/AndroidBridgeCore.h"

#include <any>

#include "platform/base/Format.h"
#include "platform/engine/Dispatcher.h"
#include "platform/engine/Player.h"
#include "sdk/payments/AlertHelper.h"
#include "sdk/payments/IAPRequests.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"
#include "sdk/payments/ui/PaymentSelectUI.h"

namespace Quorvel::Sdk::Payments {

namespace {
constexpr int kPayLimitCode = 40021;
}

AndroidBridgeCore::AndroidBridgeCore() : AndroidBridgeCore(Variant{}) {}

AndroidBridgeCore::AndroidBridgeCore(Variant variant) : variant_(variant) {}

// The page keeps a plain pointer to its handler, so it must let go of this bridge before the
// bridge is gone.
AndroidBridgeCore::~AndroidBridgeCore() { PaymentSelectUI::Instance().ForgetHandler(this); }

void AndroidBridgeCore::Setup() {
    auto& registry = Core::ModuleRegister::Service();
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    coreConfiguration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    compliance_ =
        registry.Get<Core::IRegisterCompliance>(Core::ServiceIdentifier::ComplianceService);
    // Without a current player mainThread_ stays empty, and OnMainThread then runs its actions
    // inline.
    if (platform::Player::HasCurrent())
        mainThread_ = platform::Player::Current().MainThreadHandle();
    auto& center = Core::NotificationCenter::Default();
    // Clearing only drops this reference; callbacks still under way keep their own pointer to the
    // order.
    if (variant_.clearOnFinish)
        center.AddObserver(observer_, ZeltoIAP::kPaymentProcessFinished, [this] { innerOrder_ = nullptr; });
    center.AddObserver(observer_, kMissReceiptNotification,
                       [this](const Core::NotificationPayload& payload) { OnMissReceipt(payload); });
    // Comes last, so the receipt observer is already in place for anything the SDK announces while
    // it starts.
    sdkService_.Setup();
}

void AndroidBridgeCore::OnMainThread(std::function<void()> action) {
    // An empty or expired handle counts as being on the main thread: the action runs at once
    // instead of being lost.
    auto dispatcher = mainThread_.lock();
    if (!dispatcher || dispatcher->IsMainThread()) {
        action();
        return;
    }
    dispatcher->Post(std::move(action));
}

void AndroidBridgeCore::Notify(IAPOrderPtr order, OrderFlow flow, const ZeltoIAPErrorPtr& error) {
    ZeltoIAP::NotifyPayObserver(*order, flow, error);
}

void AndroidBridgeCore::UpdatePaymentOptions(const PaymentOptionList& paymentOptions) {
    // The stored list is the filtered one, and the empty and single-option checks in ExecutePay
    // count that: three options received with one left after the filter means no page is opened.
    paymentOptions_ = PaymentOptions::FilterByTarget(
        paymentOptions, coreConfiguration_ ? coreConfiguration_->SdkServiceTarget()
                                           : static_cast<Core::ServiceTarget>(-1));
}

IAPProductPtr AndroidBridgeCore::SelectProduct() {
    return innerOrder_ ? innerOrder_->Product() : nullptr;
}

IAPProductPtr AndroidBridgeCore::CachedProduct(const std::string& id) const {
    // The lock covers the lookup, not the use of the record: the returned pointer refers to the
    // cached entry itself, so changing it would change the cache.
    std::lock_guard lock(cacheMutex_);
    const auto it = cacheProductIds_.find(id);
    return it != cacheProductIds_.end() ? it->second : nullptr;
}

std::size_t AndroidBridgeCore::MissReceiptCount() const {
    std::lock_guard lock(missMutex_);
    return missReceipt_.size();
}

// ---- the page ----------------------------------------------------------------

void AndroidBridgeCore::OpenSelectPage() {
    // The handler is set before Prepare is run or posted, so the page finds its bridge when it
    // builds itself.
    PaymentSelectUI::Instance().Handler = this;
    OnMainThread([] { PaymentSelectUI::Instance().Prepare(); });
}

void AndroidBridgeCore::OnPaymentExecuted(const PaymentOptionPtr& paymentOption) {
    // A null option leaves the page open. A real one closes it even when the current order has
    // been cleared meanwhile, in which case no order is created.
    if (!paymentOption)
        return;
    Logger::Info("用户选择支付方式 - " + paymentOption->Name());
    PaymentSelectUI::Instance().Close();
    if (!innerOrder_)
        return;
    innerOrder_->SetPayment(paymentOption->Type());
    pickedOnPage_ = true;
    CreateZeltoOrder();
}

// ---- products ------------------------------------------------------------------

void AndroidBridgeCore::FetchProductList(const std::vector<std::string>& productIdArray,
                                         ProductListCallable callable) {
    sdkService_.FetchProductList(
        productIdArray,
        Core::ResultCallable<std::vector<IAPProductPtr>>(
            [this, callable](const std::vector<IAPProductPtr>& products) {
                {
                    // The first record of an id stays: if "a" was cached at price 600 and a later
                    // fetch brings 800, the cache keeps 600 while the caller receives 800. Clones
                    // are stored so that later changes to the caller's records don't reach the
                    // cache.
                    std::lock_guard lock(cacheMutex_);
                    for (const auto& product : products) {
                        if (product && !cacheProductIds_.contains(product->Id()))
                            cacheProductIds_.emplace(product->Id(), product->Clone());
                    }
                }
                // Called after the lock is released, because the callback may reach CachedProduct,
                // and taking this non-recursive mutex twice on one thread would deadlock.
                Core::AnswerSuccess(callable, products);
            },
            [callable](const Core::ServiceError& error) { Core::AnswerFailure(callable, error); }));
}

void AndroidBridgeCore::FailProduct(const IAPOrderPtr& order, const ZeltoIAPErrorPtr& error,
                                    const std::string& warning) {
    if (variant_.productCheckInfo) {
        Logger::LogWarning(warning);
        Notify(order, OrderFlow::Failed, error);
    } else {
        Notify(order, OrderFlow::Failed, error);
        Logger::LogWarning(warning);
    }
}

// Lets the order continue through onFinishAction or ends it with a Failed step. A provider product
// takes its data from the cache, or else from a fetch that finishes later; a custom product is
// judged by the data it already carries. The continuation may therefore run before this method
// returns or long after it.
void AndroidBridgeCore::CheckProductInfo(const IAPOrderPtr& order, std::function<void()> onFinishAction) {
    const bool info = variant_.productCheckInfo;
    auto log = [info](const std::string& line) {
        if (info)
            Logger::Info(line);
    };
    log("检查商品数据信息");
    const IAPProductPtr product = order->Product();
    if (product && product->IsProviderProduct()) {
        log("当前为渠道商品，尝试获取商品数据");
        if (auto cached = CachedProduct(product->Id())) {
            log("当前商品数据已缓存，直接使用");
            order->UpdateProduct(cached);
            onFinishAction();
            return;
        }
        log("当前商品数据未缓存，尝试从渠道商服务端获取");
        FetchProductList(
            {product->Id()},
            ProductListCallable(
                [this, order, onFinishAction, log](const std::vector<IAPProductPtr>& products) {
                    log(platform::Format("获取商品数据成功 - {0} 条", products.size()));
                    // A successful answer can still hold nothing usable: an empty list or a null
                    // first entry fails the order. One id was requested, so the first entry is
                    // taken as its product.
                    if (products.empty() || !products.front()) {
                        Notify(order, OrderFlow::Failed, ZeltoIAPError::ProductDataInvalid());
                        return;
                    }
                    order->UpdateProduct(products.front());
                    onFinishAction();
                },
                [this, order](const Core::ServiceError& error) {
                    FailProduct(order, WarpperServiceError::ToIAPError(error),
                                platform::Format("获取商品数据失败 - {0}, {1}", error.Code(),
                                                 MaskedForLog(error.Message())));
                }));
        return;
    }
    // Reached by custom products and by orders without a product. The price must be positive: 1
    // passes, 0 fails.
    if (!product || product->Id().empty() || product->Price() <= 0) {
        FailProduct(order, ZeltoIAPError::ProductDataInvalid(), "得到的商品数据异常，请检查商品数据后重试。");
        return;
    }
    log("当前为自定义商品，继续流程");
    onFinishAction();
}

// ---- create, pay, verify ---------------------------------------------------------

void AndroidBridgeCore::CreateZeltoOrder() {
    // Taken once and captured by the callbacks, so that the answers apply to this order even if
    // innerOrder_ has changed by then.
    const IAPOrderPtr order = innerOrder_;
    if (!order)
        return;
    Logger::Info("开始创建订单流程");
    CheckProductInfo(order, [this, order] {
        detail::SendPay(
            network_, std::make_shared<PostCreateZeltoOrder>(*order),
            [this, order](const IAPCreateOrderRespone& answer) { OnCreated(order, answer); },
            [this, order](const Core::ServiceError& error) { OnCreateFailed(order, error); });
    });
}

void AndroidBridgeCore::OnCreated(const IAPOrderPtr& order, const IAPCreateOrderRespone& answer) {
    // The id must be set before the Create step, since observers, the log lines and the
    // verification read it from the order.
    order->SetID(answer.OrderId);
    if (!variant_.createdLogged) {
        Notify(order, OrderFlow::Create);
        Notify(order, OrderFlow::Paying);
        ExecutePayment(order, answer);
        return;
    }
    Logger::Info("创建订单成功 - " + order->ID());
    Notify(order, OrderFlow::Create);
    Logger::Info(platform::Format("开始执行支付流程 - {0}", ToString(order->Payment())));
    Notify(order, OrderFlow::Paying);
    ExecutePayment(order, answer);
}

void AndroidBridgeCore::OnCreateFailed(const IAPOrderPtr& order, const Core::ServiceError& error) {
    // Example: a single option leaves pickedOnPage_ false, so with alertWithOneOption off a 40021
    // skips the alert and is reported below as an ordinary failure.
    const bool alertAllowed = variant_.alertWithOneOption || pickedOnPage_;
    if (error.Code() == kPayLimitCode && compliance_ && alertAllowed && coreConfiguration_ &&
        coreConfiguration_->SdkServiceTarget() == Core::ServiceTarget::Mainland) {
        // Copied because the alert may be posted, and the error reference need not outlive this
        // callback.
        const std::string content = error.Message();
        OnMainThread([order, content] {
            AlertHelper::OpenPayLimitTips(content, [order] {
                Notify(order, OrderFlow::Failed, ZeltoIAPError::LineOfLimit());
            });
        });
        // No Failed step has been sent yet; it follows with LineOfLimit once the user confirms the
        // alert.
        return;
    }
    Logger::Info(platform::Format("创建订单失败 - {0}, {1}", error.Code(), MaskedForLog(error.Message())));
    Notify(order, OrderFlow::Failed, WarpperServiceError::ToIAPError(error));
}

void AndroidBridgeCore::ExecutePayment(const IAPOrderPtr& order, const IAPCreateOrderRespone& answer) {
    sdkService_.ExecutePayment(
        *order, answer,
        Core::ResultCallable<AndroidPaymentDetails>(
            [this, order](const AndroidPaymentDetails& details) {
                Logger::Info("用户支付成功");
                VerifyZeltoOrder(order, details);
            },
            [this, order](const Core::ServiceError& error) {
                const auto converted = WarpperServiceError::ToIAPError(error);
                Logger::Info(platform::Format("用户支付失败 - {0}, {1}", converted->Code(),
                                              MaskedForLog(converted->Message())));
                // Different cancel codes are folded into the one Cancelled error, so observers
                // need a single check. The payment type matters for 6001: with Alipay and the
                // variant flag on it is a cancel, with Google Pay it stays a failure.
                const bool cancelled =
                    converted->Code() == -2003 ||
                    (variant_.alipay6001Cancels && converted->Code() == 6001 &&
                     order->Payment() == PaymentType::AliPay);
                Notify(order, OrderFlow::Failed, cancelled ? ZeltoIAPError::Cancelled() : converted);
            }));
}

void AndroidBridgeCore::VerifyZeltoOrder(const IAPOrderPtr& order, const AndroidPaymentDetails& paymentDetails) {
    Logger::Info("发起验证订单 - " + order->ID());
    // A payment without a receipt value passes an empty string on to FinishOrderStatus.
    const std::string receipt = paymentDetails.ReceiptValue.value_or("");
    detail::SendPay(
        network_, std::make_shared<PostVerifyZeltoOrder>(*order, paymentDetails),
        [this, order, receipt](const IAPCreateOrderRespone& answer) {
            order->SetStatus(OrderStatus::Success);
            Logger::Info(platform::Format("验证订单成功 - {0}", MaskedForLog(Core::EncodeJson(answer))));
            // The receipt is finished on the SDK side only after the server has accepted it;
            // finishing earlier would close a purchase the server has not confirmed.
            sdkService_.FinishOrderStatus(receipt);
            Notify(order, OrderFlow::Completed);
        },
        [order](const Core::ServiceError& error) {
            Logger::Info(platform::Format("验证订单失败 - {0}, {1}", error.Code(), MaskedForLog(error.Message())));
            // The user has already paid, so a failed verification is not reported as a failed
            // payment: the order completes as Waiting, which observers can tell from Success, and
            // its receipt is not finished here.
            order->SetStatus(OrderStatus::Waiting);
            Notify(order, OrderFlow::Completed);
        });
}

// ---- missed receipts ---------------------------------------------------------------

void AndroidBridgeCore::OnMissReceipt(const Core::NotificationPayload& payload) {
    // The pointer form of any_cast gives null for a payload of another type instead of throwing.
    // That case is thrown by hand below, so it shares the log line with text that fails to decode.
    // A valid but empty list ends silently.
    const auto* text = std::any_cast<std::string>(&payload);
    const std::string raw = text ? *text : std::string();
    try {
        if (!text)
            throw std::invalid_argument("no payload");
        const auto receipts = Core::DecodeJson<std::vector<IAPReceipt>>(raw);
        if (!receipts.empty())
            CheckMissReceiptFromServer(receipts);
    } catch (...) {
        Logger::LogError(platform::Format("遗漏的凭据组解析失败 - {0}", MaskedForLog(raw)));
    }
}

void AndroidBridgeCore::CheckMissReceiptFromServer(const std::vector<IAPReceipt>& receipts) {
    Logger::Info(platform::Format("开始向服务端验证 {0} 条漏单收据，详细：{1}", receipts.size(),
                                  MaskedForLog(Core::EncodeJson(receipts))));
    // Each receipt gets its own request, so one refusal doesn't hold back the others. A refused
    // receipt is neither queued nor finished.
    for (const auto& receipt : receipts) {
        detail::SendPay(
            network_, std::make_shared<PostVerifyZeltoOrder>(PaymentType::GooglePay, receipt),
            [this, receipt](const IAPCreateOrderRespone& answer) {
                Logger::Info(platform::Format("验证收据 {0} 成功 - {1}", receipt.Id(),
                                              MaskedForLog(Core::EncodeJson(answer))));
                {
                    // Held for the push alone, so the SDK call below runs without the lock.
                    std::lock_guard lock(missMutex_);
                    missReceipt_.push_back(receipt);
                }
                sdkService_.FinishOrderStatus(receipt.ReceiptValue);
            },
            [receipt](const Core::ServiceError& error) {
                Logger::Info(platform::Format("验证收据 {0} 失败 - {1}, {2}", receipt.Id(), error.Code(),
                                              MaskedForLog(error.Message())));
            });
    }
}

void AndroidBridgeCore::CheckMissReceiptQueue() {
    std::vector<IAPReceipt> receipts;
    {
        std::lock_guard lock(missMutex_);
        if (missReceipt_.empty())
            return;
        // Emptying the list under the lock hands each receipt over once, and posting after the
        // lock is released keeps receivers from blocking the callbacks that add more. A receipt
        // verified during the post waits for the next call.
        receipts.swap(missReceipt_);
    }
    ZeltoIAP::Bridge().PostMissReceiptData(receipts);
}

}  // namespace Quorvel::Sdk::Payments
