/*
 * Calls are logged as text in one list, while the orders and options passed in are kept beside it
 * for closer checks. A test sets the products or the error before the code under test fetches.
 */
#pragma once
// A payment bridge that records its calls ("Setup", "ExecutePay(<product
// id>)", ...) and answers product fetches from a script. Main thread.
#include <optional>
#include <string>
#include <vector>

#include "sdk/payments/ZeltoIAP.h"

namespace testsupport {

class RecordingPaymentBridge final : public Quorvel::Sdk::Payments::IBridgeMethods {
public:
    void Setup() override { calls.push_back("Setup"); }
    void FetchProductList(const std::vector<std::string>& ids,
                          Quorvel::Sdk::Payments::ProductListCallable callable) override {
        // Only the number of ids is logged, and the ids do not filter the answer: three ids give
        // "FetchProductList(3)" and the whole scripted list.
        calls.push_back("FetchProductList(" + std::to_string(ids.size()) + ")");
        if (fetchError)
            Quorvel::Sdk::Core::AnswerFailure(callable, *fetchError);
        else
            Quorvel::Sdk::Core::AnswerSuccess(callable, products);
    }
    void CheckMissReceiptQueue() override { calls.push_back("CheckMissReceiptQueue"); }
    void ExecutePay(const Quorvel::Sdk::Payments::IAPOrder& order) override {
        calls.push_back("ExecutePay(" + order.Product()->Id() + ")");
        // The order is only borrowed for the call, so a clone is kept.
        orders.push_back(order.Clone());
    }
    void UpdatePaymentOptions(const Quorvel::Sdk::Payments::PaymentOptionList& list) override {
        calls.push_back("UpdatePaymentOptions(" + std::to_string(list.size()) + ")");
        // Each update replaces the last list; earlier ones survive only as counts in the log.
        options = list;
    }

    std::vector<std::string> calls;
    std::vector<Quorvel::Sdk::Payments::IAPOrderPtr> orders;
    Quorvel::Sdk::Payments::PaymentOptionList options;
    std::vector<Quorvel::Sdk::Payments::IAPProductPtr> products;
    // While set, it takes precedence over the products on every fetch.
    std::optional<Quorvel::Sdk::Core::ServiceError> fetchError;
};

}  // namespace testsupport
