#pragma once
// The bridge of platforms without a payment SDK: products answer empty;
// a payment takes the simulated path while simulation is on, else it ends
// Failed -2004 (so the one-payment guard is released). Main thread.
#include "sdk/payments/ZeltoIAP.h"

namespace Quorvel::Sdk::Payments {

class DefaultBridge final : public IBridgeMethods {
public:
    void Setup() override;
    void FetchProductList(const std::vector<std::string>& productIdArray,
                          ProductListCallable callable) override;
    void CheckMissReceiptQueue() override {}
    void ExecutePay(const IAPOrder& order) override;
    void UpdatePaymentOptions(const PaymentOptionList&) override {}
    bool Exists(PaymentType) const { return false; }
    void RegisterEventMessage() {}
};

}  // namespace Quorvel::Sdk::Payments
