#pragma once
// Digests as hex text, for request fields (password digests, signatures).
#include <string>
#include <string_view>

namespace Quorvel::Sdk::Core {

class CryptoHelper {
public:
    CryptoHelper() = delete;

    // MD5 of the UTF-8 bytes as 32 hex digits; upper-case letters when
    // isUpper, else lower-case.
    static std::string ComputeMD5Hash(std::string_view rawData, bool isUpper);
    // SHA-256 of the UTF-8 bytes as 64 lower-case hex digits.
    static std::string ComputeSHA256Hash(std::string_view rawData);
};

}  // namespace Quorvel::Sdk::Core
