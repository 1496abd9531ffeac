/*
 * Pulls single claims out of a JWT's middle part. JwtToJson splits the token, turns base64url into
 * plain base64 and decodes it; PayloadObject parses that text and insists on an object; the two
 * claim readers take one member from it. A token that can't be read gives "" or -1. Nothing is
 * cached here, so each claim read decodes the token again.
 */
#include "sdk/account/JWTHelper.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {
namespace {

// Returns one part more than there are separators: "a..b" gives "a", "", "b", and "" gives one
// empty part. The parts are views into text, which must outlive them.
std::vector<std::string_view> SplitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The payload's JSON object; nothing when it is none.
std::optional<platform::Json> PayloadObject(std::string_view jwt) {
    const std::string text = JWTHelper::JwtToJson(jwt);
    if (text.empty())
        return std::nullopt;
    auto payload = platform::TryParseJson(text);
    if (!payload || !payload->is_object())
        return std::nullopt;
    return payload;
}

// An integer claim that fits an int; else -1.
int GetIntClaim(const platform::Json& payload, const char* name) {
    const auto it = payload.find(name);
    if (it == payload.end())
        return -1;
    // Unsigned is tested first because is_number_integer is true for unsigned values too, and a
    // huge one would wrap when read as int64. 2147483648 is one above the int maximum and gives
    // -1; so does a fraction or a string.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? static_cast<int>(value)
                   : -1;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
    }
    return -1;
}

}  // namespace

std::string JWTHelper::JwtToJson(std::string_view jwt) {
    if (jwt.empty())
        return "";
    const auto parts = SplitKeepingEmpty(jwt, '.');
    if (parts.size() != 3) {
        Logger::Error("不是一个有效的 JWT");
        return "";
    }
    std::string payload(parts[1]);
    // Base64Decode would skip white space: refuse it first.
    if (payload.find_first_of(" \t\r\n") != std::string::npos)
        return "";
    // JWTs drop the base64 padding, so it is restored to a multiple of four: length 10 gets two
    // "=". The outer % 4 keeps length 8 at none instead of four.
    payload.append((4 - payload.size() % 4) % 4, '=');
    std::replace(payload.begin(), payload.end(), '-', '+');
    std::replace(payload.begin(), payload.end(), '_', '/');
    try {
        return platform::SanitizeUtf8(platform::Base64Decode(payload));
    } catch (const std::invalid_argument&) {
        return "";
    }
}

std::string JWTHelper::GetSubValue(std::string_view jwt) {
    const auto payload = PayloadObject(jwt);
    if (!payload)
        return "";
    const auto it = payload->find("sub");
    if (it == payload->end() || it->is_null())
        return "";
    // A numeric 42 comes back as "42", without the quotes that dump would put around a string.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

int JWTHelper::GetLoginCategory(std::string_view jwt) {
    const auto payload = PayloadObject(jwt);
    return payload ? GetIntClaim(*payload, "login_category") : -1;
}

}  // namespace Quorvel::Sdk::Account
