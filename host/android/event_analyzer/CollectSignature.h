#pragma once
// The ingest request's signature, shared by the analytics library and the
// development backend that checks it (header-only: the backend does not
// link the Android side):
// Base64(HMAC-SHA256(secret, "POST" + "/v1/collect" + keyId + nonce +
// timestamp + body)), no separators.
#include <string>

#include "analytics/variant/Constants.h"
#include "analytics/variant/RequestSigning.h"

namespace host::android::event_analyzer {

inline std::string CollectSignature(const std::string& secret, const std::string& keyId,
                                    const std::string& nonce, const std::string& timestamp,
                                    const std::string& body) {
    using Quorvel::Analytics::Constants;
    return Quorvel::Analytics::SignRequest(
        {Constants::VALUE_METHOD, Constants::VALUE_API_URL, keyId, nonce, timestamp}, secret, &body);
}

}  // namespace host::android::event_analyzer
