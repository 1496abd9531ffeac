#include "host/android/PayWrapper4Engine.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "host/android/ClassNames.h"
#include "host/android/CoreWrapper.h"
#include "host/android/EngineCallbackCheck.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/engine/Dispatcher.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Timer.h"

namespace host::android {
namespace {

using platform::android::AndroidException;
using platform::android::AndroidProxy;

constexpr const char* kLogTag = "[ZeltoSdkPayWrapper4Engine] ";
constexpr const char* kIllegalState = "java.lang.IllegalStateException";
constexpr const char* kMissReceipt = "com.zelto.iap.miss.receipt";


std::string ReadFile(const std::filesystem::path& file, bool& found) {
    std::ifstream in(file, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string StringMember(const platform::Json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<PayOutcome> PayOutcome::Parse(const std::string& text) {
    if (text == "success")
        return PayOutcome{Kind::Success, 0, {}};
    if (text == "cancel")
        return PayOutcome{Kind::Cancel, 0, {}};
    if (text == "hang")
        return PayOutcome{Kind::Hang, 0, {}};
    if (text.rfind("fail:", 0) != 0)
        return std::nullopt;
    const std::string rest = text.substr(5);
    const auto colon = rest.find(':');
    const std::string codeText = rest.substr(0, colon);
    if (codeText.empty() || codeText.size() > 10)
        return std::nullopt;
    std::size_t used = 0;
    long long code = 0;
    try {
        code = std::stoll(codeText, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != codeText.size() || code < INT32_MIN || code > INT32_MAX)
        return std::nullopt;
    PayOutcome outcome{Kind::Fail, static_cast<int>(code), "支付失败"};
    if (colon != std::string::npos)
        outcome.message = rest.substr(colon + 1);
    return outcome;
}

std::string OpenPurchasesJson(const std::vector<OpenPurchase>& purchases) {
    platform::OrderedJson list = platform::OrderedJson::array();
    for (const auto& p : purchases) {
        platform::OrderedJson item = platform::OrderedJson::object();
        item["order_id"] = p.orderId;
        item["product_id"] = p.productId ? platform::OrderedJson(*p.productId) : platform::OrderedJson();
        item["tx_id"] = p.txId;
        item["receipt"] = p.receipt;
        list.push_back(std::move(item));
    }
    return list.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

PayWrapper& PayWrapper::Instance() {
    static auto* wrapper = new PayWrapper();  // lives until the process ends
    return *wrapper;
}

void PayWrapper::Attach(platform::Player& player) {
    {
        std::lock_guard lock(mutex_);
        bound_ = Bound{player.MainThreadHandle(), &player.Log(), player.DataFolder(),
                       player.AssetsFolder()};
    }
    // Inside ~Player, before its dispatcher closes: nothing is posted to it later.
    shutdownHook_ = player.Scheduler().ShutdownToken().Register([this] {
        std::lock_guard lock(mutex_);
        bound_ = Bound{};
    });
}

void PayWrapper::SetOutcome(PayOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
}

PayOutcome PayWrapper::Outcome() {
    std::lock_guard lock(mutex_);
    return outcome_;
}

void PayWrapper::SetDelayMs(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    delayMs_ = ms < 0 ? 0 : ms;
}

PayWrapper::Bound PayWrapper::Current() {
    std::lock_guard lock(mutex_);
    if (!bound_.log)
        throw AndroidException(kIllegalState, "ZeltoSdkPayWrapper4Engine: no player runs");
    return bound_;
}

void PayWrapper::Log(const std::string& line, bool warning) {
    const Bound bound = Current();
    if (warning)
        bound.log->Warning(kLogTag + line);
    else
        bound.log->Log(kLogTag + line);
}

void PayWrapper::Reply(const std::shared_ptr<AndroidProxy>& callback, Answer answer) {
    std::int64_t delayMs = 0;
    {
        std::lock_guard lock(mutex_);
        delayMs = delayMs_;
    }
    auto dispatcher = Current().dispatcher.lock();
    if (!dispatcher)
        throw AndroidException(kIllegalState, "ZeltoSdkPayWrapper4Engine: no player runs");
    auto give = [callback, answer = std::move(answer)] {
        if (answer.success) {
            platform::android::InvokeChecked(*callback, "InvokeSuccessHandler",
                                             {platform::android::AndroidValue(answer.json)});
        } else {
            platform::android::InvokeChecked(*callback, "InvokeFailureHandler",
                                             {platform::android::AndroidValue(answer.code),
                                              platform::android::AndroidValue(answer.message)});
        }
    };
    if (delayMs == 0) {
        dispatcher->Post(std::move(give));
        return;
    }
    dispatcher->Post([give = std::move(give), delayMs] {
        platform::Timer::Options options;
        options.durationSeconds = static_cast<double>(delayMs) / 1000.0;
        options.realTime = true;
        options.onComplete = give;
        platform::Timer::Register(std::move(options));
    });
}

std::vector<OpenPurchase> PayWrapper::LoadPurchases(const Bound& bound) {
    const auto file = bound.dataFolder / kPurchasesFileName;
    bool found = false;
    const std::string text = ReadFile(file, found);
    std::vector<OpenPurchase> purchases;
    if (!found)
        return purchases;
    const auto parsed = platform::TryParseJson(text);
    if (!parsed || !parsed->is_array()) {
        // Kept aside, not overwritten: a later write starts a new list.
        std::error_code ignored;
        std::filesystem::rename(file, file.string() + ".corrupt", ignored);
        bound.log->Error(std::string(kLogTag) + "The open purchases are not readable; the file is kept as " +
                         kPurchasesFileName + ".corrupt");
        return purchases;
    }
    for (const auto& item : *parsed) {
        if (!item.is_object())
            continue;
        OpenPurchase p;
        p.orderId = StringMember(item, "order_id");
        if (const auto it = item.find("product_id"); it != item.end() && it->is_string())
            p.productId = it->get<std::string>();
        p.txId = StringMember(item, "tx_id");
        p.receipt = StringMember(item, "receipt");
        purchases.push_back(std::move(p));
    }
    return purchases;
}

void PayWrapper::StorePurchases(const Bound& bound, const std::vector<OpenPurchase>& purchases) {
    platform::WriteFileAtomically(bound.dataFolder / kPurchasesFileName, OpenPurchasesJson(purchases));
}

std::vector<OpenPurchase> PayWrapper::OpenPurchases() {
    const Bound bound = Current();
    std::lock_guard lock(mutex_);
    return LoadPurchases(bound);
}

void PayWrapper::InitSdk() {
    const auto purchases = OpenPurchases();
    Log("InitSdk: " + std::to_string(purchases.size()) + " open purchase(s)");
    if (!purchases.empty())
        CoreWrapper::Instance().PostNotification(kMissReceipt, OpenPurchasesJson(purchases));
}

void PayWrapper::FetchProductList(const std::string& idsJson,
                                  const std::shared_ptr<AndroidProxy>& callback) {
    CheckCallback(callback, "FetchProductList");
    const Bound bound = Current();
    const auto ids = platform::TryParseJson(idsJson);
    bool idsReadable = ids && ids->is_array();
    if (idsReadable) {
        for (const auto& id : *ids) idsReadable = idsReadable && id.is_string();
    }
    if (!idsReadable) {
        Log("FetchProductList: the id list is not a JSON array of texts", true);
        Reply(callback, {false, {}, -1, "商品编号列表无法解析"});
        return;
    }
    bool found = false;
    const auto catalog =
        platform::TryParseJson<platform::OrderedJson>(ReadFile(bound.assetsFolder / kCatalogPath, found));
    if (!catalog || !catalog->is_array()) {
        Log(std::string("FetchProductList: the catalogue ") + kCatalogPath + " is not readable", true);
        Reply(callback, {false, {}, -1, "商品目录无法读取"});
        return;
    }
    platform::OrderedJson answer = platform::OrderedJson::array();
    for (const auto& id : *ids) {
        for (const auto& record : *catalog) {
            if (record.is_object() && record.contains("id") && record["id"] == id) {
                answer.push_back(record);
                break;
            }
        }
    }
    Log("FetchProductList: " + std::to_string(answer.size()) + " of " + std::to_string(ids->size()) +
        " product(s) known");
    Reply(callback, {true, answer.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace), 0, {}});
}

void PayWrapper::ExecutePayment(int type, const std::string& orderJson,
                                const std::shared_ptr<AndroidProxy>& callback) {
    CheckCallback(callback, "ExecutePayment");
    const Bound bound = Current();
    if (!HasPayment(type)) {
        Log("ExecutePayment: type " + std::to_string(type) + " is not supported", true);
        Reply(callback, {false, {}, -1, "不支持的支付方式"});
        return;
    }
    const auto order = platform::TryParseJson(orderJson);
    if (!order || !order->is_object() || StringMember(*order, "order_id").empty()) {
        Log("ExecutePayment: the order has no order id", true);
        Reply(callback, {false, {}, -1, "订单数据无法解析"});
        return;
    }
    const std::string orderId = StringMember(*order, "order_id");
    std::optional<std::string> productId;
    if (const auto it = order->find("product_id"); it != order->end() && it->is_string())
        productId = it->get<std::string>();
    const PayOutcome outcome = Outcome();
    const std::string head = "ExecutePayment: type " + std::to_string(type) + ", order " + orderId + ": ";
    switch (outcome.kind) {
        case PayOutcome::Kind::Success: {
            OpenPurchase purchase{orderId, productId, "tx-" + platform::NewGuidN(),
                                  "rcpt-" + platform::NewGuidN() + platform::NewGuidN()};
            std::string storeError;
            {
                std::lock_guard lock(mutex_);
                auto purchases = LoadPurchases(bound);
                purchases.push_back(purchase);
                try {
                    StorePurchases(bound, purchases);
                } catch (const std::exception& e) {
                    storeError = e.what();
                }
            }
            if (!storeError.empty()) {
                // Not taken: a payment that could not be kept open would be lost.
                bound.log->Error(std::string(kLogTag) + head + "the purchase cannot be kept: " + storeError);
                Reply(callback, {false, {}, -1, "支付记录无法保存"});
                return;
            }
            platform::OrderedJson details = platform::OrderedJson::object();
            details["receipt"] = purchase.receipt;
            details["tx_id"] = purchase.txId;
            details["product_id"] = productId.value_or("");
            Log(head + "paid (the purchase is open)");
            Reply(callback, {true, details.dump(), 0, {}});
            return;
        }
        case PayOutcome::Kind::Cancel:
            Log(head + "cancelled by the user");
            Reply(callback, {false, {}, -2003, "用户取消支付"});
            return;
        case PayOutcome::Kind::Fail:
            Log(head + "failed " + std::to_string(outcome.code));
            Reply(callback, {false, {}, outcome.code, outcome.message});
            return;
        case PayOutcome::Kind::Hang:
            Log(head + "no answer (hang)");
            return;
    }
}

void PayWrapper::FinishOrderStatus(const std::string& receipt) {
    const Bound bound = Current();
    std::size_t removed = 0;
    {
        std::lock_guard lock(mutex_);
        auto purchases = LoadPurchases(bound);
        removed = std::erase_if(purchases, [&](const OpenPurchase& p) { return p.receipt == receipt; });
        if (removed > 0) {
            try {
                StorePurchases(bound, purchases);
            } catch (const std::exception& e) {
                bound.log->Error(std::string(kLogTag) + "FinishOrderStatus: the purchases cannot be written: " +
                                 e.what());
                return;
            }
        }
    }
    Log(removed > 0 ? "FinishOrderStatus: the purchase is finished"
                    : "FinishOrderStatus: no open purchase has this receipt");
}

ZeltoSdkPayWrapper4Engine::ZeltoSdkPayWrapper4Engine() : AndroidInstance(kPayWrapper4Engine) {
    auto& w = PayWrapper::Instance();
    On("InitSdk", [&w] { w.InitSdk(); });
    On("FetchProductList", [&w](const std::string& ids, std::shared_ptr<AndroidProxy> callback) {
        w.FetchProductList(ids, callback);
    });
    On("ExecutePayment", [&w](int type, const std::string& order, std::shared_ptr<AndroidProxy> callback) {
        w.ExecutePayment(type, order, callback);
    });
    On("FinishOrderStatus", [&w](const std::string& receipt) { w.FinishOrderStatus(receipt); });
    On("HasPayment", [](int type) { return PayWrapper::HasPayment(type); });
}

void RegisterPaymentClasses() {
    PayWrapper::Instance().Attach(platform::Player::Current());
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        kPayWrapper4Engine, [] { return std::make_shared<ZeltoSdkPayWrapper4Engine>(); });
}

}  // namespace host::android
