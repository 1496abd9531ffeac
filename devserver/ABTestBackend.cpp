#include "devserver/ABTestBackend.h"

#include <stdexcept>

#include "analytics/variant/RequestSigning.h"
#include "platform/base/Json.h"

namespace devserver {

ABTestBackend::ABTestBackend(std::string keyId, std::string secret, std::string experimentsJson)
    : keyId_(std::move(keyId)), secret_(std::move(secret)) {
    auto experiments = platform::TryParseJson<platform::OrderedJson>(experimentsJson);
    if (!experiments || !experiments->is_array())
        throw std::runtime_error("the A/B experiments are not a JSON array");
    answer_ = platform::OrderedJson{{"data", *experiments}}.dump();
}

void ABTestBackend::Install(DevServer& server) {
    server.AddRoute("POST", std::string("(/.*)?") + kPath,
                    [this, &server](const httplib::Request& req, httplib::Response& res) {
        if (server.AnswerInjectedFailure(RequestKind::ABTest, res))
            return;
        const auto header = [&](const char* name) { return req.get_header_value(name); };
        const auto expected = Quorvel::Analytics::SignRequest(
            {"POST", kPath, keyId_, header("X-Nonce"), header("X-Timestamp")}, secret_, &req.body);
        ABTestRequest record;
        if (auto body = platform::TryParseJson<platform::OrderedJson>(req.body); body && body->is_object()) {
            record.deviceId = body->value("device_id", std::string());
            record.userId = body->value("user_id", std::string());
            record.accountId = body->value("account_id", std::string());
        }
        record.accepted = header("X-AccessKeyID") == keyId_ && header("X-Signature") == expected;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(record);
        }
        if (!record.accepted) {
            res.status = 401;
            res.set_content(R"({"code":401,"message":"bad signature"})", "application/json");
            return;
        }
        res.set_content(answer_, "application/json");
    });
}

std::vector<ABTestRequest> ABTestBackend::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace devserver
