#pragma once
// The payment bridge on the Android side's payment SDK, the one the module
// builds: it fetches the server configuration when none has arrived, takes
// the simulated path while simulation is on, picks the option (directly or
// on the selection page), then creates, pays and verifies the order. Its
// current order is cleared by the finish notification. Main thread.
#include "sdk/payments/AndroidBridgeCore.h"

namespace Quorvel::Sdk::Payments {

class AndroidBridgeV2 final : public AndroidBridgeCore {
public:
    AndroidBridgeV2() = default;

    void ExecutePay(const IAPOrder& order) override;
    void OnCancelledFromUI() override;

    // The simulated path: a Waiting copy with the user id, WeChat Pay,
    // "charge_start", then the simulated service.
    void StartSimulatePaymentFlow(const IAPOrder& order);

private:
    void StartPaymentFlow(const IAPOrder& order);
};

}  // namespace Quorvel::Sdk::Payments
