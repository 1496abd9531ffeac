#pragma once
// The first-generation Android payment bridge, never selected: the same
// services, SDK object and requests as AndroidBridgeV2, but it starts at
// once (no configuration check, no simulated path, no "charge_start"), its
// current order outlives a payment (the next one replaces it), a created
// order is Create and Paying without log lines, one option's 40021 has no
// alert, only -2003 is a cancel, closing the page leaves it open, and the
// product check logs only its Warning, after the Failed step. Main thread.
#include "sdk/payments/AndroidBridgeCore.h"

namespace Quorvel::Sdk::Payments {

class AndroidBridge final : public AndroidBridgeCore {
public:
    AndroidBridge();

    void ExecutePay(const IAPOrder& order) override;
    void OnCancelledFromUI() override;
};

}  // namespace Quorvel::Sdk::Payments
