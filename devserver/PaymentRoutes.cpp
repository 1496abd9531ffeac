// The payment gateway's routes of the development backend: the pay
// configuration, the sandbox order pair and the simulated order pair. Every
// request must carry a valid "sign" (lower-case hex SHA-256 of timestamp +
// nonce + raw body), else 400 {"code", "message"}. Answers are JSON.
#include <string>

#include "devserver/DevServer.h"
#include "devserver/RouteHelpers.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"

namespace devserver {
namespace {

bool SignatureValid(const httplib::Request& req) {
    const std::string sign = req.get_header_value("sign");
    const std::string expected = platform::ToHex(platform::Sha256(
        req.get_header_value("timestamp") + req.get_header_value("nonce") + req.body));
    return !sign.empty() && sign == expected;
}

std::string BodyText(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return "";
    const auto it = body->find(name);
    return it != body->end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

void DevServer::SetPaySimulate(bool enable) { paySimulate_ = enable; }

void DevServer::SetPaySimulateFor(const std::string& userId, bool enable) {
    std::lock_guard lock(mutex_);
    paySimulateByUser_[userId] = enable;
}

void DevServer::SetPayStatus(int payStatus) { payStatus_ = payStatus; }

bool DevServer::PaySimulateFor(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    const auto it = paySimulateByUser_.find(userId);
    return it != paySimulateByUser_.end() ? it->second : paySimulate_.load();
}

void DevServer::AddPaymentRoutes() {
    // A signed route of `kind`: the signature first, then an injected failure.
    auto signedRoute = [this](const char* path, RequestKind kind, auto answer) {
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
    signedRoute("/v1/pay/config", RequestKind::PayConfig,
                [this](const httplib::Request& req, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"simulate_enable", PaySimulateFor(BodyText(req, "user_id"))}});
                });
    signedRoute("/v1/pay/create_order_sandbox", RequestKind::PayOrder,
                [this](const httplib::Request&, httplib::Response& res) {
                    Answer(res, {{"ret_code", 0},
                                 {"message", "ok"},
                                 {"order_id", "sb-" + std::to_string(++orderCount_)}});
                });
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
    signedRoute("/v1/pay/get_order_by_simulate", RequestKind::PayVerify,
                [this](const httplib::Request&, httplib::Response& res) {
                    Answer(res, {{"pay_status", payStatus_.load()}});
                });
}

}  // namespace devserver
