// The payment gateway's routes of the development backend: the pay
// configuration, the order pair of the payment SDK (create_order: our own
// order ids, "wechat_params" for WeChat Pay, the spending limit 40021 when
// set; verify_order: a receipt the Linux payment SDK minted for
// an order made here), the sandbox order pair and the simulated order pair. Every
// request must carry a valid "sign" (lower-case hex SHA-256 of timestamp +
// nonce + raw body), else 400 {"code", "message"}. Answers are JSON.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/RouteHelpers.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"

namespace devserver {
namespace {

// Rebuilds the signature from the request and compares it with the "sign" header. The three parts
// are joined in the order timestamp, nonce, raw body with nothing between them, so timestamp "17",
// nonce "ab" and body "{}" hash as "17ab{}". The body is used byte for byte, so a client that
// signs one JSON layout and sends another is refused.
bool SignatureValid(const httplib::Request& req) {
    const std::string sign = req.get_header_value("sign");
    const std::string expected = platform::ToHex(platform::Sha256(
        req.get_header_value("timestamp") + req.get_header_value("nonce") + req.body));
    // The comparison is exact: the same digest in upper-case hex does not match.
    return !sign.empty() && sign == expected;
}

// Parses the body anew on each call and gives "" for a body that is not a JSON object, a missing
// member and a member that is not a string. Callers cannot tell these cases from a member that is
// really empty.
std::string BodyText(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return "";
    const auto it = body->find(name);
    return it != body->end() && it->is_string() ? it->get<std::string>() : "";
}

// The integer twin of BodyText, with 0 as the answer for anything unusable. Both "4" as a string
// and 4.0 give 0, since neither is stored as an integer.
int BodyInt(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return 0;
    const auto it = body->find(name);
    return it != body->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The Linux payment SDK's receipts ("rcpt-" and 64 hex digits).
bool MintedReceipt(const std::string& receipt) {
    // The length is 5 for the prefix plus 64 digits, 69 in all. rfind with position 0 tests the
    // start only, and the digit search begins at 5, just behind the dash. Upper-case digits fail.
    // Only the shape is judged, not which order the receipt belongs to.
    return receipt.size() == 69 && receipt.rfind("rcpt-", 0) == 0 &&
           receipt.find_first_not_of("0123456789abcdef", 5) == std::string::npos;
}

}  // namespace

void DevServer::SetPaySimulate(bool enable) { paySimulate_ = enable; }

// Stores an answer for one user that wins over the SetPaySimulate default, also when it is false.
// A later change of the default does not touch it.
void DevServer::SetPaySimulateFor(const std::string& userId, bool enable) {
    std::lock_guard lock(mutex_);
    paySimulateByUser_[userId] = enable;
}

void DevServer::SetPayStatus(int payStatus) { payStatus_ = payStatus; }

// The map needs the mutex because server threads read it while setters may write; the default is
// atomic and is read only when the user has no entry of their own.
bool DevServer::PaySimulateFor(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    const auto it = paySimulateByUser_.find(userId);
    return it != paySimulateByUser_.end() ? it->second : paySimulate_.load();
}

// Returns a copy taken under the lock, so the caller can walk it while new orders arrive.
std::map<std::string, DevServer::MadeOrder> DevServer::MadeOrders() const {
    std::lock_guard lock(mutex_);
    return madeOrders_;
}

// The orders are copied into JSON under the lock and the file is written after it is released, so
// request handlers do not wait for the disk. A failed write throws to the caller.
void DevServer::SavePayState(const std::string& path) const {
    platform::OrderedJson orders = platform::OrderedJson::object();
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, order] : madeOrders_) {
            orders[id] = {{"user_id", order.userId},
                          {"product_id", order.productId},
                          {"pay_category", order.payCategory},
                          {"verifications", order.verifications}};
        }
    }
    // "next" holds the last number handed out, not the next free one: with 7 saved, the following
    // order after a load is ord-8.
    const platform::OrderedJson state{{"next", orderCount_.load()}, {"orders", orders}};
    platform::WriteFileAtomically(path, state.dump(1));
}

// Merges a saved state into the current one; an order with the same id is replaced. A missing
// file, broken JSON or a state without an "orders" object returns false before anything is
// changed.
bool DevServer::LoadPayState(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto state = platform::TryParseJson(text.str());
    if (!in || !state || !state->is_object() || !state->contains("orders") || !(*state)["orders"].is_object())
        return false;
    std::lock_guard lock(mutex_);
    for (const auto& [id, order] : (*state)["orders"].items()) {
        if (!order.is_object())
            continue;
        madeOrders_[id] = {order.value("user_id", ""), order.value("product_id", ""),
                           order.value("pay_category", 0), order.value("verifications", 0)};
    }
    // Taking the larger value keeps the counter from moving backwards, which would hand out an
    // order id a second time.
    if (const auto next = state->find("next"); next != state->end() && next->is_number_integer())
        orderCount_ = std::max(orderCount_.load(), next->get<int>());
    return true;
}

void DevServer::AddPaymentRoutes() {
    // A signed route of `kind`: the signature first, then an injected failure.
    auto signedRoute = [this](const char* path, RequestKind kind, auto answer) {
        // The handler runs long after this function has returned, so path-specific values are
        // captured by copy; only the server itself is held by pointer. A badly signed request is
        // answered before AnswerInjectedFailure is asked.
        AddRoute("POST", path, [this, kind, answer](const httplib::Request& req,
                                                    httplib::Response& res) {
            if (!SignatureValid(req)) {
                NoteRoute("signature invalid");
                return Fail(res, 400, 400, "invalid signature");
            }
            if (AnswerInjectedFailure(kind, res))
                return;
            NoteRoute("signature valid");
            answer(req, res);
        });
    };
    // Without a usable user_id the lookup is made for "", which normally ends at the default.
    signedRoute("/v1/pay/config", RequestKind::PayConfig,
                [this](const httplib::Request& req, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"simulate_enable", PaySimulateFor(BodyText(req, "user_id"))}});
                });
    // The three order-making routes share RequestKind::PayOrder and the three checking routes
    // share PayVerify, so a failure injected for a kind can hit any route of its group.
    signedRoute("/v1/pay/create_order", RequestKind::PayOrder,
                [this](const httplib::Request& req, httplib::Response& res) {
                    // Tested before the counter moves, so a refused order uses up no number and
                    // leaves no entry.
                    if (payLimit_) {
                        NoteRoute("signature valid; spending limit");
                        return Fail(res, 400, 40021, "您本月的充值金额已达上限，暂时无法继续充值。");
                    }
                    // One atomic counter serves the real, sandbox and simulated orders, so a mixed
                    // run can give ord-1, sb-2, ord-3. Parallel requests still get different
                    // numbers.
                    const std::string orderId = "ord-" + std::to_string(++orderCount_);
                    const int category = BodyInt(req, "pay_category");
                    {
                        std::lock_guard lock(mutex_);
                        // The entry must exist before the answer leaves, because verify_order
                        // accepts only ids found in this map. The last member is the count of
                        // confirmations, starting at 0.
                        madeOrders_[orderId] = {BodyText(req, "user_id"), BodyText(req, "product_id"),
                                                category, 0};
                    }
                    platform::OrderedJson answer{{"ret_code", 0},
                                                 {"message", "ok"},
                                                 {"order_id", orderId},
                                                 {"simulate_enable", false}};
                    // Category 4 is the WeChat Pay case. Other values, including the 0 of a
                    // missing pay_category, still make an order but get no wechat_params. The
                    // inner "noncestr" and "sign" are fresh GUIDs, not computed from the other
                    // fields.
                    if (category == 4) {
                        answer["wechat_params"] = {{"appid", "wx-dev"},
                                                   {"partnerid", "dev-partner"},
                                                   {"prepayid", "wx-prepay-" + orderId},
                                                   {"package", "Sign=WXPay"},
                                                   {"noncestr", platform::NewGuidN()},
                                                   {"sign", platform::NewGuidN()}};
                    }
                    Answer(res, answer);
                });
    signedRoute("/v1/pay/verify_order", RequestKind::PayVerify,
                [this](const httplib::Request& req, httplib::Response& res) {
                    const std::string orderId = BodyText(req, "order_id");
                    // Held to the end of the handler, since the iterator points into the shared
                    // map and the count behind it is changed below.
                    std::lock_guard lock(mutex_);
                    const auto it = madeOrders_.find(orderId);
                    if (it == madeOrders_.end()) {
                        NoteRoute("signature valid; unknown order");
                        return Fail(res, 400, 40030, "订单不存在");
                    }
                    // The order is looked up first, so an unknown id answers 40030 even with a bad
                    // receipt. A refusal here leaves the count as it was; repeating a good receipt
                    // succeeds again and raises it to 2, 3 and so on.
                    if (!MintedReceipt(BodyText(req, "receipt")) || BodyText(req, "tx_id").empty()) {
                        NoteRoute("signature valid; receipt refused");
                        return Fail(res, 400, 40031, "支付凭据无效");
                    }
                    // A missed receipt comes without the user id: the order says whose it is.
                    ++it->second.verifications;
                    NoteRoute("signature valid; confirmed " + orderId);
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"order_id", orderId},
                                 {"simulate_enable", false}});
                });
    // The id is not entered in madeOrders_, so verify_order would not know it; the sandbox has its
    // own verify route.
    signedRoute("/v1/pay/create_order_sandbox", RequestKind::PayOrder,
                [this](const httplib::Request&, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"order_id", "sb-" + std::to_string(++orderCount_)}});
                });
    // Echoes the id without any lookup, so a made-up id is confirmed too and a missing one comes
    // back as "".
    signedRoute("/v1/pay/verify_order_sandbox", RequestKind::PayVerify,
                [](const httplib::Request& req, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"order_id", BodyText(req, "order_id")}});
                });
    signedRoute("/v1/pay/create_order_by_simulate", RequestKind::PayOrder,
                [this](const httplib::Request& req, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"order_id", "sim-" + std::to_string(++orderCount_)},
                                 {"simulate_enable", PaySimulateFor(BodyText(req, "user_id"))}});
                });
    // Answers the same status whichever order is asked about. It is read per request, so
    // SetPayStatus takes effect from the next poll.
    signedRoute("/v1/pay/get_order_by_simulate", RequestKind::PayVerify,
                [this](const httplib::Request&, httplib::Response& res) {
                    Answer(res, {{"pay_status", payStatus_.load()}});
                });
}

}  // namespace devserver
