/*
 * Turns the server's pay items into payment options, narrows them by service target and names them
 * for the log. It also holds the simulation switch, which starts off.
 */
#include "sdk/payments/PaymentOptions.h"

#include <algorithm>

namespace Quorvel::Sdk::Payments {
namespace {
bool enableSimulate = false;  // main thread
}  // namespace

PaymentOptionList PaymentOptions::GetAllPaymentOptions() {
    return {std::make_shared<AppleIAPmentOption>(), std::make_shared<GooglePaymentOption>(),
            std::make_shared<AliPaymentOption>(), std::make_shared<WeChatPaymentOption>()};
}

PaymentOptionList PaymentOptions::ToPaymentOptions(const std::vector<Core::AppPayItem>& items) {
    PaymentOptionList options;
    if (items.empty())
        return options;
    // The outer loop runs over the options, so the result follows their order, not the server's:
    // categories 4, 3, 4 give Alipay, WeChat Pay, WeChat Pay.
    for (const auto& option : GetAllPaymentOptions()) {
        for (const auto& item : items) {
            if (item.Category == option->Id())
                options.push_back(option);
        }
    }
    return options;
}

PaymentOptionList PaymentOptions::FilterByTarget(const PaymentOptionList& options,
                                                 Core::ServiceTarget target) {
    PaymentOptionList kept(options.begin(), options.end());
    auto drop = [&](auto test) {
        // Null entries go first in the test, before Id() is called on them. The order of the rest
        // is kept.
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const PaymentOptionPtr& o) { return !o || test(o->Id()); }),
                   kept.end());
    };
    drop([](int id) { return id == 1; });
    // A target other than these two loses only Apple. From all four options, Overseas leaves
    // Google.
    if (target == Core::ServiceTarget::Overseas)
        drop([](int id) { return id == 3 || id == 4; });
    else if (target == Core::ServiceTarget::Mainland)
        drop([](int id) { return id == 2; });
    return kept;
}

// Entries must not be null, which FilterByTarget ensures; an empty list gives "当前开启了 []".
std::string PaymentOptions::EnabledLine(const PaymentOptionList& options) {
    std::string line = "当前开启了 [";
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += options[i]->Name();
    }
    return line + "]";
}

bool IAPConfigSettings::EnableSimulate() { return enableSimulate; }
void IAPConfigSettings::SetEnableSimulate(bool enable) { enableSimulate = enable; }

}  // namespace Quorvel::Sdk::Payments
