/*
 * Opens the customer-service address it is given and logs a readable form of it, in which the
 * encoded parameter is decoded and masked. LogLine builds the text from the address alone, so it
 * can be called without a Player.
 */
#include "host/android/CustomerWrapper4Engine.h"

#include <memory>

#include "host/android/ClassNames.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/SecretMasking.h"
#include "platform/engine/OpenUrl.h"
#include "platform/engine/Player.h"

namespace host::android {

namespace {
constexpr std::string_view kParams = "?params=";
}

CustomerWrapper4Engine::CustomerWrapper4Engine() : AndroidInstance(kCustomerWrapper4Engine) {
    On("OpenCustomerService", [](const std::string& url) {
        const std::string line = LogLine(url);
        // Only a call on the player's main thread writes the line; from another thread the address
        // is opened without one.
        if (platform::Player::HasCurrent() && platform::Player::Current().MainThread().IsMainThread())
            platform::Player::Current().Log().Log(line);
        platform::OpenUrl(url);
    });
}

std::string CustomerWrapper4Engine::LogLine(const std::string& url) {
    const auto at = url.find(kParams);
    if (at == std::string::npos)
        return "[ZeltoSdkCustomerWrapper4Engine] OpenCustomerService " + platform::UrlForLog(url);
    std::string members = "(parameter not readable)";
    try {
        if (auto parsed = platform::TryParseJson<platform::OrderedJson>(
                platform::Base64Decode(url.substr(at + kParams.size())));
            parsed && parsed->is_object()) {
            // The token is overwritten whatever its JSON type, before MaskJson treats the whole
            // object.
            if (parsed->contains("token"))
                (*parsed)["token"] = platform::SecretMasking::kMask;
            // members changes only once dump has succeeded, so a failure at an earlier step leaves
            // the placeholder and the encoded text stays out of the line.
            members = platform::SecretMasking::MaskJson(*parsed).dump();
        }
    } catch (const std::exception&) {
        // Not Base64 or not UTF-8: the members stay unshown.
    }
    return "[ZeltoSdkCustomerWrapper4Engine] OpenCustomerService " + url.substr(0, at + kParams.size()) + " " +
           members;
}

void RegisterCustomerServiceClasses() {
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        kCustomerWrapper4Engine, [] { return std::make_shared<CustomerWrapper4Engine>(); });
}

}  // namespace host::android
