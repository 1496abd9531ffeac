/*
 * A thin layer over the platform digests: it hashes the bytes as given, converts no encoding and
 * keeps no state.
 */
#include "sdk/core/CryptoHelper.h"

#include "platform/base/Crypto.h"

namespace Quorvel::Sdk::Core {

std::string CryptoHelper::ComputeMD5Hash(std::string_view rawData, bool isUpper) {
    return platform::ToHex(platform::Md5(rawData), isUpper);
}

std::string CryptoHelper::ComputeSHA256Hash(std::string_view rawData) {
    return platform::ToHex(platform::Sha256(rawData), false);
}

}  // namespace Quorvel::Sdk::Core
