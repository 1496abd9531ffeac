#pragma once
// JWT-shaped texts for the account tests: header.payload.signature, each
// part base64url without padding. Nothing checks the signature.
#include <algorithm>
#include <string>

#include "platform/base/Crypto.h"

namespace accounttest {

inline std::string Base64Url(const std::string& bytes) {
    std::string text = platform::Base64Encode(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::find(text.begin(), text.end(), '='), text.end());
    return text;
}

inline std::string MakeJwt(const std::string& payloadJson) {
    return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(payloadJson) + "." +
           Base64Url("signature");
}

// A token of user `sub` with a login category (none when negative).
inline std::string JwtFor(const std::string& sub, int category = -1) {
    std::string payload = R"({"sub":")" + sub + R"(")";
    if (category >= 0)
        payload += R"(,"login_category":)" + std::to_string(category);
    return MakeJwt(payload + R"(,"exp":4102444800})");
}

}  // namespace accounttest
