#pragma once
// The signing pieces of the analytics requests (the ingest upload and the
// A/B request). Header-only: the Linux analytics library and the
// development backend use them too without linking this module.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Crypto.h"

namespace Quorvel::Analytics {

// The nonce: the decimal text of an integer drawn uniformly in
// [100000, 999999) from platform::RandomBytes (OpenSSL).
inline std::string DrawRequestNonce() {
    constexpr std::uint64_t kLow = 100000;
    constexpr std::uint64_t kSpan = 999999 - kLow;
    // Rejection keeps the draw uniform.
    constexpr std::uint64_t kLimit = UINT64_MAX - UINT64_MAX % kSpan;
    while (true) {
        const auto bytes = platform::RandomBytes(8);
        std::uint64_t v = 0;
        for (unsigned char b : bytes) v = (v << 8) | b;
        if (v < kLimit)
            return std::to_string(kLow + v % kSpan);
    }
}

// Base64 (RFC 4648, padded) of HMAC-SHA256 keyed with the secret over the
// parts joined without separators, then `data` when given.
inline std::string SignRequest(const std::vector<std::string>& parts, const std::string& secret,
                               const std::string* data) {
    std::string message;
    for (const auto& part : parts) message += part;
    if (data)
        message += *data;
    return platform::Base64Encode(platform::HmacSha256(secret, message));
}

}  // namespace Quorvel::Analytics
