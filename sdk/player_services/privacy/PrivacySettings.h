#pragma once
// The privacy module's settings: the base URL of its agreement-version
// request (ends in "/"). Default: the SDK's mainland Release gateway + "/";
// it does not follow the configured target or environment. Any thread.
#include <string>

namespace Quorvel::Sdk::Privacy {

class PrivacySettings {
public:
    static std::string BaseURL();
    // Throws std::invalid_argument for an address outside the server-address
    // rule (https, or plain http to loopback). A "/" is added when missing.
    static void SetBaseURL(const std::string& url);
    static void ResetBaseURL();  // the default again
    // The version request's time-out (30 s; a hang would hold a connection).
    static int RequestTimeoutSeconds();
    static void SetRequestTimeoutSeconds(int seconds);  // at least 1
};

}  // namespace Quorvel::Sdk::Privacy
