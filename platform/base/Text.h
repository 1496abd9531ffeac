#pragma once
// UTF-8 / UTF-16 helpers, RFC 3986 escaping and small text utilities.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 to UTF-16 code units; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// Converts UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// Length in UTF-16 code units.
std::size_t Utf16Length(std::string_view utf8);
// The first maxUnits UTF-16 units of the text; never splits a surrogate pair
// (a dangling high surrogate is dropped). The result is valid UTF-8.
std::string Utf16Truncate(std::string_view utf8, std::size_t maxUnits);
// At most maxBytes bytes of the text, cut before a character that would not
// fit whole (a UTF-8 sequence is never split).
std::string Utf8TruncateBytes(std::string_view utf8, std::size_t maxBytes);
// Replaces invalid UTF-8 sequences by U+FFFD.
std::string SanitizeUtf8(std::string_view s);
// Well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s);

// RFC 3986 data-string escaping: A-Z a-z 0-9 - . _ ~ stay, everything else
// becomes %XX (upper-case hex) of its UTF-8 bytes.
std::string EscapeDataString(std::string_view s);

std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
std::string TrimAscii(std::string_view s);  // spaces, tabs, CR, LF
// Trims Unicode white space (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) from both ends;
// the bytes in between are kept as they are.
std::string TrimUnicodeWhiteSpace(std::string_view s);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

}  // namespace platform
