#pragma once
// Reads claims from the payload of a JWT without checking its signature.
// Claims only tell which account and login option a stored token belongs
// to; they are never used to grant anything.
#include <string>
#include <string_view>

namespace Quorvel::Sdk::Account {

class JWTHelper {
public:
    // The payload as text: "" for an empty value; "" with the Error line
    // "不是一个有效的 JWT" when the value is not three dot-separated parts
    // (empty parts count); "" when the payload is not base64url.
    static std::string JwtToJson(std::string_view jwt);
    // "sub" as text (a number as its JSON text); "" when absent or the
    // payload is not a JSON object.
    static std::string GetSubValue(std::string_view jwt);
    // "login_category" when it is an integer; else -1.
    static int GetLoginCategory(std::string_view jwt);
};

}  // namespace Quorvel::Sdk::Account
