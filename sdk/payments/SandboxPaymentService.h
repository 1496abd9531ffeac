#pragma once
// The sandbox path of the Invitation environment: the server creates and
// verifies the order; no product check, no option, no payment SDK. Main
// thread.
#include <memory>

#include "sdk/core/Services.h"
#include "sdk/payments/IAPModels.h"

namespace Quorvel::Sdk::Payments {

class SandboxPaymentService {
public:
    static SandboxPaymentService& Instance();
    // Once; later calls return at once.
    void Setup();
    void ExecutePay(const IAPOrder& order);

private:
    void Verify(const IAPOrderPtr& copy);

    std::shared_ptr<Core::IRegisterConfiguration> coreConfiguration_;  // kept, not read
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
    bool setupflag_ = false;
};

}  // namespace Quorvel::Sdk::Payments
