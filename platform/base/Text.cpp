/*
 * Converts, measures, cuts, escapes and trims text without any shared state. DecodeUtf8 is the
 * core: it reads one code point, moves the caller's index past it and turns malformed bytes into
 * U+FFFD, and the conversion, counting and sanitizing loops are built on it, with AppendUtf8
 * writing the result back as UTF-8. Because it consumes at least one byte per call, those loops
 * end on any input. Case changes and comparisons work on single bytes and touch ASCII letters
 * only. Unicode trimming uses the stricter DecodeAt, which reports a malformed sequence instead of
 * replacing it.
 */
#include "platform/base/Text.h"

#include <utility>

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i. Invalid input yields U+FFFD
// and consumes the maximal ill-formed prefix (at least one byte); `valid`,
// when given, tells which.
char32_t DecodeUtf8(std::string_view s, std::size_t& i, bool* valid = nullptr) {
    // Cleared first, so that every early return below reports an error without setting it again.
    if (valid) {
        *valid = false;
    }
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        if (valid) {
            *valid = true;
        }
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // Bounds of the second byte only; later bytes are held to 80..BF. Narrowing them for some lead
    // bytes rejects overlong forms, surrogates and too large values before they are assembled: E0
    // 80 80 fails at its second byte, and the three bytes yield three U+FFFD.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;  // overlong
        } else if (b0 == 0xED) {
            hi = 0x9F;  // surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;  // overlong
        } else if (b0 == 0xF4) {
            hi = 0x8F;  // above U+10FFFF
        }
    } else {
        // Stray continuation bytes and the lead bytes C0, C1 and F5..FF land here and are consumed
        // one at a time.
        ++i;
        return kReplacement;
    }
    std::size_t j = i + 1;
    for (std::size_t k = 1; k < len; ++k, ++j) {
        // The text ends inside a sequence: what is left of it becomes a single U+FFFD.
        if (j >= s.size()) {
            i = j;
            return kReplacement;
        }
        const auto b = static_cast<unsigned char>(s[j]);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            // The offending byte is not consumed, since it may start a character of its own: E2 41
            // gives U+FFFD and then 'A'.
            i = j;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i = j;
    if (valid) {
        *valid = true;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    bool valid = true;
    // Stops at the first malformed sequence; an empty text is valid.
    for (std::size_t i = 0; i < s.size() && valid;) {
        DecodeUtf8(s, i, &valid);
    }
    return valid;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes (four bytes give
    // two units).
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = DecodeUtf8(s, i);
        if (cp >= 0x10000) {
            // Above U+FFFF the offset from 0x10000 has 20 bits, ten for each surrogate: U+1F600
            // gives 0xF600, thus D83D and DE00.
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate counts only with a low one right behind it, and the bound is tested
        // before that unit is read. The pair is then consumed as one; a surrogate left alone falls
        // to the replacement branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        n += Utf16Units(DecodeUtf8(utf8, i));
    }
    return n;
}

std::string Utf16Truncate(std::string_view utf8, std::size_t maxUnits) {
    std::string out;
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
        // Counted before appending, so a character that would pass the limit is left out whole:
        // with a limit of 3, "ab" followed by U+1F600 needs 4 units and gives "ab".
        units += Utf16Units(cp);
        if (units > maxUnits) {
            break;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8TruncateBytes(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        return std::string(utf8);
    }
    // The text is longer than maxBytes here, so utf8[end] is in range. It is the first byte to be
    // dropped; if it continues a character, the cut moves back to that character's lead byte. For
    // 61 C3 A9 and a limit of 2, the end moves from 2 to 1 and only 61 stays.
    std::size_t end = maxBytes;
    // Back off over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(utf8.substr(0, end));
}

std::string SanitizeUtf8(std::string_view s) {
    if (IsValidUtf8(s)) {
        return std::string(s);
    }
    std::string out;
    // U+FFFD takes three bytes and may replace a single one, so the result can be longer than the
    // input; the extra 8 bytes cover a few replacements before the string has to grow.
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        AppendUtf8(out, DecodeUtf8(s, i));
    }
    return out;
}

std::string EscapeDataString(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Escapes the UTF-8 bytes of the text as a string of code points would
    // have them; invalid sequences are sanitized first.
    const std::string text = SanitizeUtf8(s);
    std::string out;
    // The worst case is three characters for each byte.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Unsigned, because a negative char would give a negative index into kHex. C3 A9 becomes
        // "%C3%A9" and a space "%20".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    // Bytes from 0x80 up are left alone, so multi-byte UTF-8 characters survive unchanged.
    for (char& c : out) {
        c = LowerAscii(c);
    }
    return out;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = UpperAscii(c);
    }
    return out;
}

std::string TrimAscii(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // Cannot fail once a first non-space character was found.
    const std::size_t last = s.find_last_not_of(kSpace);
    return std::string(s.substr(first, last - first + 1));
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

namespace {

bool IsUnicodeWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence at s[i] and its length; length
// 0 for a byte that starts none.
std::pair<char32_t, std::size_t> DecodeAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length (110, 1110 or 11110 for two, three or four
    // bytes). Validating exactly that many bytes then rejects what the bit pattern alone lets
    // through, such as an overlong form, so the assembly below needs no checks.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size() || !IsValidUtf8(s.substr(i, len)))
        return {0, 0};
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {c, len};
}

}  // namespace

std::string TrimUnicodeWhiteSpace(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto [c, len] = DecodeAt(s, begin);
        if (len == 0 || !IsUnicodeWhiteSpace(c))
            break;
        begin += len;
    }
    std::size_t end = s.size();
    // Bounded by begin, so a text of white space only ends up empty and nothing is trimmed twice.
    while (end > begin) {
        // Step back over continuation bytes to the sequence's first byte.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const auto [c, len] = DecodeAt(s, start);
        // The sequence must reach exactly to the end. In "a", space, 80 the step back lands on the
        // space, whose length 1 differs from the 2 bytes covered, so trimming stops and the stray
        // byte is kept.
        if (len != end - start || !IsUnicodeWhiteSpace(c))
            break;
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace platform
