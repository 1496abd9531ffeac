#pragma once
// The development backend's A/B-test service: POST
// ".../api/v1/abtest/client/experiments" (any path prefix) with the run's
// key pair. The signature is recomputed from the raw body and headers
// (always over the fixed path); a wrong one is refused with 401. Otherwise
// it answers {"data": <the experiments>} and records the ids it received.
// The failure kind "abtest" answers 500. It can also answer a signed
// request with text that is no JSON ("non-json"), and after a delay (a
// slow server; the signature is checked first). Any thread.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"

namespace devserver {

struct ABTestRequest {
    std::string deviceId;
    std::string userId;
    std::string accountId;
    bool accepted = false;
};

class ABTestBackend {
public:
    static constexpr const char* kPath = "/api/v1/abtest/client/experiments";

    // `experimentsJson`: a JSON array of experiments. The secret stays in
    // memory: it is never printed or recorded.
    ABTestBackend(std::string keyId, std::string secret, std::string experimentsJson);
    void Install(DevServer& server);
    std::vector<ABTestRequest> Requests() const;
    // "abtest: 3 request(s), 2 accepted; user ids u-1, u-2"
    std::string SummaryLine() const;

    enum class AnswerMode { Json, NonJson };
    // "json" | "non-json"; false for another text.
    static bool ParseAnswerMode(const std::string& text, AnswerMode& mode);
    void SetAnswerMode(AnswerMode mode) { mode_ = mode; }
    void SetDelay(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }

private:
    std::string keyId_;
    std::string secret_;
    std::string answer_;
    std::atomic<AnswerMode> mode_{AnswerMode::Json};
    std::atomic<long long> delayMs_{0};
    mutable std::mutex mutex_;  // guards requests_; server threads
    std::vector<ABTestRequest> requests_;
};

}  // namespace devserver
