#pragma once
// The simulated path, taken while the server has switched simulation on:
// the server creates the order and answers its status. Main thread.
#include <memory>
#include <string>

#include "sdk/core/Services.h"
#include "sdk/payments/IAPModels.h"

namespace Quorvel::Sdk::Payments {

class SimulatePaymentService {
public:
    static SimulatePaymentService& Instance();
    // Once; later calls return at once.
    void Setup();
    // `system` "" sends "android".
    void ExecutePay(const IAPOrder& order, const std::string& system);

private:
    void PayAndConfirm(const IAPOrderPtr& copy);

    bool setupflag_ = false;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
};

}  // namespace Quorvel::Sdk::Payments
