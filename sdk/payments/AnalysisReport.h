#pragma once
// Purchase analytics: the charge events of every payment step and the
// selection page's page show, handed to the account module's reporter
// (which adds "app_id" and "sdk_version"). No token or receipt is sent.
#include <string>

#include "platform/base/Json.h"
#include "sdk/payments/IAPModels.h"
#include "sdk/payments/ZeltoIAPError.h"

namespace Quorvel::Sdk::Payments {

struct AnalysisReport {
    static void ChargeStart(const IAPOrder& order);
    static void ChargeOrder(const IAPOrder& order);
    // `error` null for a completed order.
    static void ChargeComplete(const IAPOrder& order, const ZeltoIAPError* error);
    static std::string GetPaymentMethodName(PaymentType type);
    static void PageShow(const std::string& pageName);

    // The properties of each event, as sent (before the reporter's keys).
    static platform::OrderedJson ProductProperties(const IAPOrder& order);
    static platform::OrderedJson OrderProperties(const IAPOrder& order);
    static platform::OrderedJson CompleteProperties(const IAPOrder& order,
                                                    const ZeltoIAPError* error);
};

}  // namespace Quorvel::Sdk::Payments
