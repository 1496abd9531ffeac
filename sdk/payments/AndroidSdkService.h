#pragma once
// The Android side's payment SDK object
// ("com.quorvel.sdk.pay.core.bridge.ZeltoSdkPayWrapper4Engine") and the
// calls the bridges make on it. An Android-side error of a call with a
// callable becomes that callable's failure (-1, its text), so every path of
// a payment still ends once. Answers arrive where the Android side calls
// back (Linux: the main thread).
#include <string>
#include <vector>

#include "platform/android/AndroidObject.h"
#include "sdk/core/Results.h"
#include "sdk/payments/IAPModels.h"

namespace Quorvel::Sdk::Payments {

inline constexpr const char* kPayWrapperClass =
    "com.quorvel.sdk.pay.core.bridge.ZeltoSdkPayWrapper4Engine";

class AndroidSdkService {
public:
    // Makes the Android-side object (its AndroidException reaches the caller).
    AndroidSdkService();

    // Info "触发 Android 端初始化", then InitSdk.
    void Setup();
    // The ids as a compact JSON array; the answer's records decoded.
    void FetchProductList(const std::vector<std::string>& skuArray,
                          Core::ResultCallable<std::vector<IAPProductPtr>> callable);
    // The order JSON (OrderJson) under the order's payment type.
    void ExecutePayment(const IAPOrder& order, const IAPCreateOrderRespone& orderData,
                        Core::ResultCallable<AndroidPaymentDetails> callable);
    void FinishOrderStatus(const std::string& payId);
    bool ExistsPayment(PaymentType type);
    // Info "发起 Android 漏单检查" only.
    void CheckMissReceiptQueue();

    // The create answer under its JSON names ("order_id" null when it has
    // none), then "product_id"; compact.
    static std::string OrderJson(const IAPCreateOrderRespone& orderData, const std::string& productId);

    platform::android::AndroidObject Sdk;
};

}  // namespace Quorvel::Sdk::Payments
