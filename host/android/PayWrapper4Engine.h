#pragma once
// Linux implementation of the payment SDK's wrapper,
// com.quorvel.sdk.pay.core.bridge.ZeltoSdkPayWrapper4Engine. Every object
// forwards to the process-wide PayWrapper, attached to the current Player by
// RegisterPaymentClasses. Any thread; every answer is given once, posted to
// the Player's dispatcher (never inside the call) and, with a delay set,
// given that much real time later.
//   InitSdk()                          posts "com.zelto.iap.miss.receipt"
//                                      with the open purchases (a JSON array
//                                      of {"order_id", "product_id", "tx_id",
//                                      "receipt"}) when there are any
//   FetchProductList(idsJson, cb)      the catalogue's records of the known
//                                      ids, in request order
//   ExecutePayment(type, orderJson, cb) by the outcome setting; types other
//                                      than 2, 3, 4 fail (-1, "不支持的支付方式")
//   FinishOrderStatus(receipt)         the purchase is no longer open
//   HasPayment(type) -> bool           true for 2, 3, 4
// The open purchases live in <data>/zelto_pay_purchases.json (0600, written
// atomically), so they survive a restart. No line shows a receipt.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Cancellation.h"

namespace platform {
class Dispatcher;
class EngineLog;
class Player;
}  // namespace platform

namespace host::android {

// What the next payments answer (the player's --pay-outcome).
struct PayOutcome {
    enum class Kind { Success, Cancel, Fail, Hang };
    Kind kind = Kind::Success;
    int code = 0;          // Fail
    std::string message;   // Fail

    // "success", "cancel", "hang", "fail:<code>[:<message>]"; nullopt otherwise.
    static std::optional<PayOutcome> Parse(const std::string& text);
};

// A purchase the payment SDK has taken and the game has not finished.
struct OpenPurchase {
    std::string orderId;
    std::optional<std::string> productId;
    std::string txId;
    std::string receipt;
};

class PayWrapper {
public:
    static constexpr const char* kPurchasesFileName = "zelto_pay_purchases.json";
    // The catalogue, relative to the player's assets folder: a JSON array of
    // {"id", "name", "description", "price" (integer, minor unit), "currencyCode"}.
    static constexpr const char* kCatalogPath = "host/pay_catalog.json";

    static PayWrapper& Instance();

    // Main thread: binds to the player's dispatcher, log and folders until it
    // shuts down. The settings stay.
    void Attach(platform::Player& player);

    void SetOutcome(PayOutcome outcome);
    PayOutcome Outcome();
    // Real time between a call and its answer (0: the next frame).
    void SetDelayMs(std::int64_t ms);

    void InitSdk();
    void FetchProductList(const std::string& idsJson,
                          const std::shared_ptr<platform::android::AndroidProxy>& callback);
    void ExecutePayment(int type, const std::string& orderJson,
                        const std::shared_ptr<platform::android::AndroidProxy>& callback);
    void FinishOrderStatus(const std::string& receipt);
    static bool HasPayment(int type) { return type == 2 || type == 3 || type == 4; }

    // The open purchases as stored now.
    std::vector<OpenPurchase> OpenPurchases();

private:
    PayWrapper() = default;
    struct Bound {
        std::weak_ptr<platform::Dispatcher> dispatcher;
        platform::EngineLog* log = nullptr;
        std::filesystem::path dataFolder;
        std::filesystem::path assetsFolder;
    };
    struct Answer {
        bool success = true;
        std::string json;
        int code = 0;
        std::string message;
    };
    Bound Current();  // throws AndroidException when no player runs
    void Log(const std::string& line, bool warning = false);
    // Gives the answer on the main thread after the delay.
    void Reply(const std::shared_ptr<platform::android::AndroidProxy>& callback, Answer answer);
    std::vector<OpenPurchase> LoadPurchases(const Bound& bound);  // under mutex_
    void StorePurchases(const Bound& bound, const std::vector<OpenPurchase>& purchases);  // under mutex_

    std::mutex mutex_;  // guards every field below and the purchases file (any thread)
    Bound bound_;
    PayOutcome outcome_;
    std::int64_t delayMs_ = 0;
    platform::CancellationRegistration shutdownHook_;  // main thread
};

class ZeltoSdkPayWrapper4Engine final : public platform::android::AndroidInstance {
public:
    ZeltoSdkPayWrapper4Engine();
};

// The purchases as the wrapper stores and posts them.
std::string OpenPurchasesJson(const std::vector<OpenPurchase>& purchases);

// Registers the payment wrapper and attaches it to the current Player. The
// player calls it after RegisterCoreClasses(); tests after each restart.
// Main thread; throws std::logic_error when no Player runs.
void RegisterPaymentClasses();

}  // namespace host::android
