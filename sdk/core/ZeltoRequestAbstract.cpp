#include "sdk/core/ZeltoRequestAbstract.h"

#include <chrono>
#include <cstdint>

#include "platform/base/Crypto.h"
#include "platform/engine/Player.h"
#include "sdk/core/CryptoHelper.h"

namespace Quorvel::Sdk::Core {
namespace {

// UTC seconds of the engine's clock (the manual clock in tests), or of the
// system when no player runs.
std::int64_t UtcNowSeconds() {
    if (platform::Player::HasCurrent())
        return platform::Player::Current().Clock().UtcNowMs() / 1000;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ZeltoHeaders ZeltoRequestBase::SignatureHandler(const std::string& requestBody) const {
    const std::string nonce = platform::NewGuidN();
    const std::string timestamp = std::to_string(UtcNowSeconds());
    ZeltoHeaders headers;
    headers.Set("nonce", nonce);
    headers.Set("timestamp", timestamp);
    headers.Set("sign", CryptoHelper::ComputeSHA256Hash(timestamp + nonce + requestBody));
    return headers;
}

}  // namespace Quorvel::Sdk::Core
