/*
 * Passes payment calls by method name to one Android-side object, with structured arguments as
 * compact JSON text. Answers return through a shared callback object that leads to the caller's
 * callable, and an exception thrown while the call is being made goes to the same callable. Calls
 * without a callable differ: FinishOrderStatus logs the error and carries on, while Setup and
 * ExistsPayment let it reach their caller.
 */
#include "sdk/payments/AndroidSdkService.h"

#include <memory>

#include "platform/base/Format.h"
#include "sdk/core/AndroidBridgeCallable.h"
#include "sdk/payments/Logger.h"

namespace Quorvel::Sdk::Payments {
namespace {

// Runs the Android-side call; its error becomes the callable's failure.
template <class T, class F>
void Guarded(const Core::ResultCallable<T>& callable, F&& call) {
    try {
        call();
    } catch (...) {
        Core::AnswerFailure(callable, Core::ServiceError(-1, Core::ExceptionMessage(std::current_exception())));
    }
}

}  // namespace

AndroidSdkService::AndroidSdkService() : Sdk(kPayWrapperClass) {}

void AndroidSdkService::Setup() {
    Logger::Info("触发 Android 端初始化");
    Sdk.Call("InitSdk");
}

void AndroidSdkService::FetchProductList(const std::vector<std::string>& skuArray,
                                         Core::ResultCallable<std::vector<IAPProductPtr>> callable) {
    // The replace handler writes invalid UTF-8 in an id as a replacement character. The strict
    // default would throw here, outside Guarded, and the callable would get no answer.
    const std::string ids = platform::OrderedJson(skuArray).dump(
        -1, ' ', false, platform::OrderedJson::error_handler_t::replace);
    Logger::Info(platform::Format("发起 Android 拉取商品信息 - {0}", ids));
    // IAPProduct has no from_json, so the answer is taken as plain JSON and its records are
    // decoded through FromJson.
    auto callback = std::make_shared<Core::AndroidBridgeCallable<platform::Json>>();
    callback->OnSuccessCallable = [callable](const platform::Json& answer) {
        std::vector<IAPProductPtr> products;
        // All or nothing: one record that does not decode fails the whole request, and the
        // products read before it are dropped. An empty array is a success with no products.
        try {
            if (!answer.is_array())
                throw std::invalid_argument(std::string("a JSON array was expected, not ") + answer.type_name());
            for (const auto& record : answer)
                products.push_back(std::make_shared<IAPProduct>(IAPProduct::FromJson(record)));
        } catch (...) {
            Core::AnswerFailure(callable,
                                Core::ServiceError(-1, Core::ExceptionMessage(std::current_exception())));
            return;
        }
        // Outside the try, so an exception leaving this call is not turned into a second answer on
        // the same callable.
        Core::AnswerSuccess(callable, products);
    };
    callback->OnFailureCallable = [callable](const Core::ServiceError& error) {
        Core::AnswerFailure(callable, error);
    };
    Guarded(callable, [&] { Sdk.Call("FetchProductList", ids, callback); });
}

void AndroidSdkService::ExecutePayment(const IAPOrder& order, const IAPCreateOrderRespone& orderData,
                                       Core::ResultCallable<AndroidPaymentDetails> callable) {
    const std::string json = OrderJson(orderData, order.Product() ? order.Product()->Id() : std::string());
    Logger::Info(platform::Format("发起 Android SDK 支付：{0} - {1}", ToString(order.Payment()),
                                  MaskedForLog(json)));
    auto callback = std::make_shared<Core::AndroidBridgeCallable<AndroidPaymentDetails>>(callable);
    // The payment type crosses as its number, WeChatPay as 4 for instance, so renumbering
    // PaymentType changes what the Android side receives.
    Guarded(callable, [&] { Sdk.Call("ExecutePayment", static_cast<int>(order.Payment()), json, callback); });
}

void AndroidSdkService::FinishOrderStatus(const std::string& payId) {
    try {
        Sdk.Call("FinishOrderStatus", payId);
    } catch (...) {
        Logger::LogError(platform::Format("FinishOrderStatus 调用失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

bool AndroidSdkService::ExistsPayment(PaymentType type) {
    Logger::Info(platform::Format("检查是否存在 - {0} 支付服务", ToString(type)));
    return Sdk.Call<bool>("HasPayment", static_cast<int>(type));
}

void AndroidSdkService::CheckMissReceiptQueue() { Logger::Info("发起 Android 漏单检查"); }

std::string AndroidSdkService::OrderJson(const IAPCreateOrderRespone& orderData, const std::string& productId) {
    platform::OrderedJson j = orderData;
    // The conversion has already written "order_id", so this replaces the value in place and keeps
    // the member's position.
    if (orderData.OrderId.empty())
        j["order_id"] = nullptr;
    j["product_id"] = productId;
    return j.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

}  // namespace Quorvel::Sdk::Payments
