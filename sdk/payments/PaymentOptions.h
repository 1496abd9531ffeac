#pragma once
// Payment options: the four categories the server may switch on, the
// conversion of the server's pay items, the filter by service target and
// the simulation switch. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "sdk/core/Configuration.h"
#include "sdk/payments/IAPModels.h"

namespace Quorvel::Sdk::Payments {

class IPaymentOption {
public:
    virtual ~IPaymentOption() = default;
    virtual int Id() const = 0;
    virtual std::string Name() const = 0;
    virtual PaymentType Type() const = 0;
};
using PaymentOptionPtr = std::shared_ptr<const IPaymentOption>;
using PaymentOptionList = std::vector<PaymentOptionPtr>;

namespace detail {
template <int IdValue, PaymentType TypeValue>
class TablePaymentOption : public IPaymentOption {
public:
    int Id() const override { return IdValue; }
    PaymentType Type() const override { return TypeValue; }
};
}  // namespace detail

class AppleIAPmentOption final
    : public detail::TablePaymentOption<1, PaymentType::AppleInAppPurchase> {
public:
    std::string Name() const override { return "苹果内购支付"; }
};
class GooglePaymentOption final : public detail::TablePaymentOption<2, PaymentType::GooglePay> {
public:
    std::string Name() const override { return "谷歌支付"; }
};
class AliPaymentOption final : public detail::TablePaymentOption<3, PaymentType::AliPay> {
public:
    std::string Name() const override { return "支付宝支付"; }
};
class WeChatPaymentOption final : public detail::TablePaymentOption<4, PaymentType::WeChatPay> {
public:
    std::string Name() const override { return "微信支付"; }
};

struct PaymentOptions {
    // Apple, Google, Alipay, WeChat Pay (new objects).
    static PaymentOptionList GetAllPaymentOptions();
    // Per option in that order, once per item of its category ("enable" is
    // not read; other categories are ignored).
    static PaymentOptionList ToPaymentOptions(const std::vector<Core::AppPayItem>& items);
    // The bridge's filter: no Apple; Overseas drops Alipay and WeChat Pay,
    // Mainland drops Google.
    static PaymentOptionList FilterByTarget(const PaymentOptionList& options,
                                            Core::ServiceTarget target);
    // "当前开启了 [支付宝支付, 微信支付]".
    static std::string EnabledLine(const PaymentOptionList& options);
};

// Whether payments take the simulated path. Main thread.
struct IAPConfigSettings {
    static bool EnableSimulate();
    static void SetEnableSimulate(bool enable);
};

}  // namespace Quorvel::Sdk::Payments
