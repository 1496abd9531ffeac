/*
 * Checks the text helpers: conversion between UTF-8 and UTF-16, length and truncation, validation
 * and repair, percent-escaping, and the ASCII-only case, trim and affix functions. Most tests walk
 * a table of inputs and expected results built from three shared sample characters. One rule runs
 * through the expectations: malformed input is not an error but turns into U+FFFD, except in
 * IsValidUtf8, which reports it. The truncation tests also pass their results to Utf16Length,
 * SanitizeUtf8 or IsValidUtf8, so the helpers have to agree with one another.
 */
#include "platform/base/Text.h"

#include "platform/base/Crypto.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

const std::string kEuro = "\xE2\x82\xAC";      // U+20AC, one unit
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, two units
// U+FFFD, the replacement character: three bytes in UTF-8, one UTF-16 unit.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8ToUtf16, ValidAndInvalidInput) {
    // The number of U+FFFD matters. A cut but so far valid start such as E2 82 gives one mark for
    // the whole piece, while in ED A0 80 the A0 may not follow ED, so the three bytes are replaced
    // one by one.
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {kEuro, u"\u20AC"},
        {kGrin, u"\U0001F600"},
        {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                            // truncated sequence
        {"\xE2\x82z", u"\uFFFDz"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& [utf8, utf16] : cases) {
        // Printed as hex, since several inputs are not valid text.
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << ToHex(utf8);
    }
}

TEST(Utf16ToUtf8, PairsAndLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"a\U0001F600b"), "a" + kGrin + "b");
    // A high surrogate at the end of the input, with nothing to pair with.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), kFffd);
    // A low surrogate with no high one before it.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDE00), u'x'}), kFffd + "x");
    // The unit after a lone high surrogate is kept, not swallowed as its partner.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D), u'x'}), kFffd + "x");
}

TEST(Utf16Length, CountsUnits) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    // One unit for the euro sign and two for the emoji, although they take seven bytes.
    EXPECT_EQ(Utf16Length(kEuro + kGrin), 3u);
    // Malformed bytes count as the U+FFFD that would stand for them, here one unit per byte.
    EXPECT_EQ(Utf16Length("\xFF\xFE"), 2u);
}

TEST(Utf16Truncate, NeverSplitsAPairAndStaysValid) {
    const std::string long300(300, 'x');
    struct Case {
        std::string input;
        std::size_t max;
        std::string expected;
    };
    // The limit counts UTF-16 units. 255 letters and an emoji make 257 units, so a cut at 256
    // would fall inside the pair and the whole emoji goes, leaving 255. In the FF row the repaired
    // mark counts as one unit: a, b, mark and c fill the limit of 4.
    const Case cases[] = {
        {"hello", 10, "hello"},
        {"hello", 5, "hello"},
        {"hello", 3, "hel"},
        {"hello", 0, ""},
        {long300, 256, std::string(256, 'x')},
        {std::string(255, 'x') + kGrin, 256, std::string(255, 'x')},  // high surrogate dropped
        {std::string(254, 'x') + kGrin + "y", 256, std::string(254, 'x') + kGrin},
        {kGrin + kGrin, 3, kGrin},
        {kEuro + "ab", 1, kEuro},
        {"ab\xFF"
         "cd",
         4, "ab" + kFffd + "c"},
        {"\xE2\x82", 5, kFffd},
    };
    for (const auto& c : cases) {
        const std::string out = Utf16Truncate(c.input, c.max);
        EXPECT_EQ(out, c.expected) << "max " << c.max;
        EXPECT_LE(Utf16Length(out), c.max);
        // Sanitizing changes nothing only if the result is already valid UTF-8.
        EXPECT_EQ(SanitizeUtf8(out), out);
    }
}

TEST(Utf8TruncateBytes, CutsBeforeACharacterThatDoesNotFit) {
    const std::string han = "\xE6\x89\x8B";  // three bytes
    struct Case {
        std::string input;
        std::size_t max;
        std::string expected;
    };
    // Here the limit counts bytes. Two three-byte characters need 6, so a limit of 5 keeps one of
    // them. 119 letters and the four-byte emoji fill 123 exactly, while after 122 letters the
    // emoji would end at byte 126 and is left out whole.
    const Case cases[] = {
        {"hello", 10, "hello"},
        {"hello", 5, "hello"},
        {"hello", 2, "he"},
        {"", 0, ""},
        {han + han, 5, han},
        {han + han, 6, han + han},
        {"a" + han, 3, "a"},
        {std::string(122, 'x') + kGrin, 123, std::string(122, 'x')},
        {std::string(119, 'x') + kGrin + "y", 123, std::string(119, 'x') + kGrin},
        {kEuro, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string out = Utf8TruncateBytes(c.input, c.max);
        EXPECT_EQ(out, c.expected) << "max " << c.max;
        // The inputs are all valid, so an invalid result could only come from a cut inside a
        // character.
        EXPECT_TRUE(IsValidUtf8(out));
    }
}

TEST(SanitizeUtf8, ReplacesOnlyInvalidSequences) {
    EXPECT_EQ(SanitizeUtf8("plain " + kEuro + kGrin), "plain " + kEuro + kGrin);
    // A U+FFFD already in the text is a valid character and passes unchanged.
    EXPECT_EQ(SanitizeUtf8(kFffd), kFffd);
    EXPECT_EQ(SanitizeUtf8("a\xC3"), "a" + kFffd);
    // F0 9F 98 begins a four-byte sequence, so it becomes one mark, and the z that breaks it
    // survives.
    EXPECT_EQ(SanitizeUtf8("\xF0\x9F\x98z"), kFffd + "z");
}

TEST(IsValidUtf8, AcceptsWellFormedRejectsTheRest) {
    // The NUL row gives its length, since a string built from the bare literal would be empty.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"abc", true},
        {kEuro + kGrin, true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {std::string("\0", 1), true},
        {"a\x80", false},               // stray continuation byte
        {"\xC3", false},                // cut sequence
        {"\xC3\x28", false},            // bad continuation byte
        {"\xC0\xAF", false},            // overlong
        {"\xED\xA0\x80", false},        // a surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << EscapeDataString(text);
    }
}

TEST(EscapeDataString, UnreservedStayEverythingElseEscaped) {
    // Escaping works on the UTF-8 bytes with upper-case hex, so the euro sign becomes three
    // escapes and a space becomes %20, not a plus. Malformed bytes are repaired first: FF comes
    // out as the escaped U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b+c&d=e/f?g#h", "a%20b%2Bc%26d%3De%2Ff%3Fg%23h"},
        {"!*'()", "%21%2A%27%28%29"},
        {"%", "%25"},
        {kEuro, "%E2%82%AC"},
        {kGrin, "%F0%9F%98%80"},
        {"\xFF", "%EF%BF%BD"},
        {std::string("\0", 1), "%00"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(EscapeDataString(in), out);
    }
}

TEST(AsciiHelpers, CaseTrimAndAffixes) {
    EXPECT_EQ(ToLowerAscii("AbC-" + kEuro), "abc-" + kEuro);
    EXPECT_EQ(ToUpperAscii("aBc\xC3\xA9"), "ABC\xC3\xA9");  // non-ASCII untouched
    EXPECT_EQ(TrimAscii(" \t\r\n x y \n"), "x y");
    EXPECT_EQ(TrimAscii(" \t "), "");
    EXPECT_TRUE(EqualsIgnoreCaseAscii("Content-Type", "content-TYPE"));
    EXPECT_FALSE(EqualsIgnoreCaseAscii("abc", "abd"));
    // A common prefix is not enough; the lengths must match too.
    EXPECT_FALSE(EqualsIgnoreCaseAscii("abc", "ab"));
    EXPECT_TRUE(StartsWith("prefix-rest", "prefix"));
    // An affix longer than the text gives false, here and for EndsWith below.
    EXPECT_FALSE(StartsWith("pre", "prefix"));
    EXPECT_TRUE(EndsWith("file.json", ".json"));
    EXPECT_FALSE(EndsWith("json", "file.json"));
}

}  // namespace
