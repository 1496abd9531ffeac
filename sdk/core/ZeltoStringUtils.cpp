#include "sdk/core/ZeltoStringUtils.h"

#include <cstdint>
#include <string>

#include "platform/base/Text.h"

namespace Quorvel::Sdk::Core {
namespace {

bool IsAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}

// [-|a-z0-9A-Z._]
bool IsLocalTail(char16_t c) {
    return IsAlnum(c) || c == u'-' || c == u'|' || c == u'.' || c == u'_';
}

// The domain part ([a-z0-9A-Z]+(-[a-z0-9A-Z]+)?.)+[a-z]{2,} as a set of
// automaton states stepped once per unit, so no input backtracks.
enum State : std::uint8_t {
    kGroupStart = 1 << 0,  // a group begins: an alnum must come
    kFirstRun = 1 << 1,    // inside the first alnum run of a group
    kAfterDash = 1 << 2,   // after the group's "-": an alnum must come
    kSecondRun = 1 << 3,   // inside the alnum run after "-"
    kGroupEnd = 1 << 4,    // the group's "." was read
    kOneLower = 1 << 5,    // one letter of the final [a-z]{2,}
    kLowers = 1 << 6,      // two or more: accepting
};

bool MatchDomain(std::u16string_view domain) {
    std::uint8_t states = kGroupStart;
    for (const char16_t c : domain) {
        std::uint8_t next = 0;
        const bool any = c != u'\n';
        if ((states & (kGroupStart | kGroupEnd)) && IsAlnum(c))
            next |= kFirstRun;
        if (states & kFirstRun) {
            if (IsAlnum(c))
                next |= kFirstRun;
            if (c == u'-')
                next |= kAfterDash;
            if (any)
                next |= kGroupEnd;
        }
        if ((states & (kAfterDash | kSecondRun)) && IsAlnum(c))
            next |= kSecondRun;
        if ((states & kSecondRun) && any)
            next |= kGroupEnd;
        if ((states & kGroupEnd) && IsLower(c))
            next |= kOneLower;
        if ((states & (kOneLower | kLowers)) && IsLower(c))
            next |= kLowers;
        states = next;
        if (!states)
            return false;
    }
    return (states & kLowers) != 0;
}

}  // namespace

bool ZeltoStringUtils::IsMatchPhone(std::string_view value) {
    return platform::Utf16Length(value) == 11;
}

bool ZeltoStringUtils::IsMatchEmail(std::string_view value) {
    if (value.size() > kMaxEmailLength * 3)
        return false;
    const std::u16string units = platform::Utf8ToUtf16(value);
    if (units.size() > kMaxEmailLength)
        return false;
    // The local part holds no "@", so the pattern's "@" is the first one.
    const std::size_t at = units.find(u'@');
    if (at == std::u16string::npos || at < 2 || !IsAlnum(units[0]))
        return false;
    for (std::size_t i = 1; i < at; ++i) {
        if (!IsLocalTail(units[i]))
            return false;
    }
    return MatchDomain(std::u16string_view(units).substr(at + 1));
}

}  // namespace Quorvel::Sdk::Core
