/*
 * Answers signed experiment queries on one POST route and records each request that gets past the
 * injected failure. The constructor renders the whole answer once, so the handler only has to
 * check the signature, record the ids and pick a reply. Mode and delay are atomics read per
 * request, while the request list is shared with its readers under the mutex. The handler keeps a
 * pointer to this object and a reference to the server, so both must outlive the route.
 */
#include "devserver/ABTestBackend.h"

#include <stdexcept>
#include <thread>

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
    // The optional group accepts a prefix, as in "/dev" + kPath, but the signature below covers
    // kPath alone, so a client must leave the prefix out of what it signs.
    server.AddRoute("POST", std::string("(/.*)?") + kPath,
                    [this, &server](const httplib::Request& req, httplib::Response& res) {
        // An injected failure returns before the recording, so it is missing from the counts of
        // SummaryLine.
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
            // Recorded before the refusal, so requests with a bad signature are counted too. The
            // block ends the lock ahead of the sleep, and a slow answer does not hold up other
            // requests.
            std::lock_guard lock(mutex_);
            requests_.push_back(record);
        }
        if (!record.accepted) {
            res.status = 401;
            res.set_content(R"({"code":401,"message":"bad signature"})", "application/json");
            return;
        }
        if (const auto delay = delayMs_.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (mode_.load() == AnswerMode::NonJson) {
            res.set_content("<html>experiments are resting</html>", "text/html");
            return;
        }
        res.set_content(answer_, "application/json");
    });
}

bool ABTestBackend::ParseAnswerMode(const std::string& text, AnswerMode& mode) {
    if (text == "json")
        mode = AnswerMode::Json;
    else if (text == "non-json")
        mode = AnswerMode::NonJson;
    else
        return false;
    return true;
}

std::string ABTestBackend::SummaryLine() const {
    const auto requests = Requests();
    int accepted = 0;
    std::string users;
    for (const auto& r : requests) {
        accepted += r.accepted ? 1 : 0;
        if (!r.userId.empty() && users.find(r.userId) == std::string::npos)
            users += (users.empty() ? "" : ", ") + r.userId;
    }
    return "abtest: " + std::to_string(requests.size()) + " request(s), " + std::to_string(accepted) +
           " accepted" + (users.empty() ? "" : "; user ids " + users);
}

std::vector<ABTestRequest> ABTestBackend::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace devserver
