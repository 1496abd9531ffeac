#pragma once
// Account-text checks of the account and login code: a phone number on the
// mainland target, an e-mail address on the overseas target.
#include <cstddef>
#include <string_view>

namespace Quorvel::Sdk::Core {

class ZeltoStringUtils {
public:
    ZeltoStringUtils() = delete;

    // Longest text IsMatchEmail looks at (UTF-16 units); longer is no match.
    static constexpr std::size_t kMaxEmailLength = 254;

    // Exactly 11 UTF-16 units, whatever they are.
    static bool IsMatchPhone(std::string_view value);
    // The whole text matches
    //   ^[a-z0-9A-Z]+[-|a-z0-9A-Z._]+@([a-z0-9A-Z]+(-[a-z0-9A-Z]+)?.)+[a-z]{2,}$
    // (case-sensitive; its "." is any UTF-16 unit but a line feed, "|" is a
    // character of the class), decided in linear time. "$" is the very end:
    // a trailing line feed is no match.
    static bool IsMatchEmail(std::string_view value);
};

}  // namespace Quorvel::Sdk::Core
