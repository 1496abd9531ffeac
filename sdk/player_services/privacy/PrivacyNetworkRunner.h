#pragma once
// The agreement-version request of the privacy module (its own web request,
// not the SDK's request model) and the scene component that runs it as a
// main-thread task on the persistent object "ZeltoPrivacy_Network".
//
// Outcomes: a 2xx is the body; otherwise (code, HTTP status, error text)
// with code 2 connection error (the 30 s time-out included), 3 protocol error
// (any status outside 2xx, a 3xx too: redirects are not followed),
// 4 data-processing error. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Sdk::Privacy {

using FetchFailure = std::function<void(int code, std::int64_t httpCode, const std::string& message)>;

struct GetAgreementVersionRequest {
    std::string Version = "v1";
    std::string Path = "/app/new_agreement";
    std::string Method = "get";
    // app_id, channel: in this order.
    std::vector<std::pair<std::string, std::string>> GetParameters() const;
};

class PrivacyNetworkRunner final : public platform::Component {
public:
    static constexpr const char* kObjectName = "ZeltoPrivacy_Network";

    // Starts the request task; exactly one of the actions runs, later.
    void FetchAggreementRequest(std::function<void(const std::string& body)> onSuccess,
                                FetchFailure onFailure);
    // The web request: base URL + version + path + query; headers
    // "Content-Type", "app_id", "device_category".
    static std::unique_ptr<platform::WebRequest> MakeRequest(const GetAgreementVersionRequest& request);

private:
    platform::Task<void> Run(std::function<void(const std::string&)> onSuccess, FetchFailure onFailure);
};

// Owns the runner's object; created by ZeltoPrivacy::Initialize.
class InnerNetwork {
public:
    // The process's network (created on first use).
    static InnerNetwork& Instance();
    // The runner, made (persistent) when its object does not exist.
    PrivacyNetworkRunner& NetworkRunner();
    // The body parsed as a JSON object, or (-1, -1, the parser's message).
    void FetchUpdateAggreement(std::function<void(const platform::Json& object)> onSuccess,
                               FetchFailure onFailure);

private:
    platform::ComponentRef<PrivacyNetworkRunner> runner_;
};

}  // namespace Quorvel::Sdk::Privacy
