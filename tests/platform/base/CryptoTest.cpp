/*
 * Pins the hashing, encoding and random helpers to fixed outputs. Digests and the HMAC return raw
 * bytes, so the tests pass them through ToHex before comparing, which makes ToHex part of those
 * checks too. Functions with random output are tested by size, form and difference between calls
 * instead of by value.
 */
#include "platform/base/Crypto.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/base/Text.h"

namespace {

using namespace platform;

TEST(Digests, KnownVectors) {
    struct Case {
        std::string (*fn)(std::string_view);
        std::string input;
        const char* hex;
    };
    // The last input is built with an explicit length, since a literal turned into a string
    // without one would stop at its leading NUL and hash no bytes.
    const Case cases[] = {
        {Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Sha256, std::string("\0\xff", 2),
         "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(c.fn(c.input)), c.hex) << c.input;
    }
}

TEST(HmacSha256, Rfc4231Vectors) {
    // Test cases 1 and 2 of RFC 4231.
    EXPECT_EQ(ToHex(HmacSha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(ToHex(HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // Test case 6: a key longer than the block size is hashed first.
    EXPECT_EQ(ToHex(HmacSha256(std::string(131, '\xaa'),
                               "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // An empty key and message are accepted and still give the full 32 raw bytes.
    EXPECT_EQ(HmacSha256("", "").size(), 32u);
}

TEST(ToHex, CaseAndHighBytes) {
    EXPECT_EQ(ToHex(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
    EXPECT_EQ(ToHex(std::string("\x00\x0f\xab\xff", 4), true), "000FABFF");
    EXPECT_EQ(ToHex(""), "");
}

TEST(Base64, KnownVectorsRoundTrip) {
    // One, two and three input bytes end in two, one and no padding signs, and the longer inputs
    // repeat that cycle after a full group.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
    // 1000 is 333 groups of three plus one byte, so this round trip also ends in a padded group.
    const std::string random = RandomBytes(1000);
    EXPECT_EQ(Base64Decode(Base64Encode(random)), random);
    // Line breaks between groups are skipped, not treated as malformed.
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
}

TEST(Base64, MalformedThrows) {
    // Covers missing padding, padding in the wrong place, data after padding and characters
    // outside the alphabet. "Zm9v-_8=" has a valid length and padding, so only the URL-style '-'
    // and '_' can be the reason it is refused.
    for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zm=v", "=Zm9",
                            "Zm9v*A==", "Zm9vYg==Zg==", "Zm9v-_8="}) {
        EXPECT_THROW(Base64Decode(bad), std::invalid_argument) << bad;
    }
}

TEST(NewGuidN, LowerHexVersion4AndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string g = NewGuidN();
        ASSERT_EQ(g.size(), 32u);
        EXPECT_EQ(g.find_first_not_of("0123456789abcdef"), std::string::npos) << g;
        // Digit 12 holds the version, and digit 16 below holds the variant, whose top two bits are
        // 10 and so allow just 8, 9, a or b.
        EXPECT_EQ(g[12], '4') << g;
        EXPECT_NE(std::string("89ab").find(g[16]), std::string::npos) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(RandomBytes, SizeAndVariety) {
    EXPECT_EQ(RandomBytes(0), "");
    EXPECT_EQ(RandomBytes(33).size(), 33u);
    EXPECT_NE(RandomBytes(16), RandomBytes(16));
}

TEST(Fnv1a64, KnownVectors) {
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(Fnv1a64Utf16(u""), 0xcbf29ce484222325ull);
}

TEST(Fnv1a64Utf16, AsciiMatchesBytesAndWideUnitEntersWhole) {
    // An ASCII code unit has the same value as its byte, so both hashes go through identical
    // steps.
    for (const char* ascii : {"a", "foobar", "Assets/Config/game.json"}) {
        EXPECT_EQ(Fnv1a64Utf16(Utf8ToUtf16(ascii)), Fnv1a64(ascii)) << ascii;
    }
    // "é" (U+00E9) enters as the single value 0x00E9, not as its UTF-8 bytes.
    const std::uint64_t oneUnit = (0xcbf29ce484222325ull ^ 0xE9u) * 1099511628211ull;
    EXPECT_EQ(Fnv1a64Utf16(u"\u00E9"), oneUnit);
    // The byte hash runs two rounds here, for C3 and then A9, where the UTF-16 hash runs one.
    EXPECT_NE(Fnv1a64Utf16(u"\u00E9"), Fnv1a64("\xC3\xA9"));
    // A unit above 0xFF: its whole 16 bits are XORed in.
    const std::uint64_t euro = (0xcbf29ce484222325ull ^ 0x20ACu) * 1099511628211ull;
    EXPECT_EQ(Fnv1a64Utf16(u"\u20AC"), euro);
}

}  // namespace
