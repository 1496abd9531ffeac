#pragma once
// What the selection page asks of the bridge that opened it. Main thread.
#include "sdk/payments/IAPModels.h"
#include "sdk/payments/PaymentOptions.h"

namespace Quorvel::Sdk::Payments {

class IPaymentUIHandler {
public:
    virtual ~IPaymentUIHandler() = default;
    // The options offered now.
    virtual PaymentOptionList LoadUIPaymentOptions() = 0;
    // The current order's product, or null.
    virtual IAPProductPtr SelectProduct() = 0;
    virtual void OnPaymentExecuted(const PaymentOptionPtr& paymentOption) = 0;
    virtual void OnCancelledFromUI() = 0;
};

}  // namespace Quorvel::Sdk::Payments
