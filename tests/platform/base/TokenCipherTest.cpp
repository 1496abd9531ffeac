/*
 * Seals strings with a fixed 32-byte key and opens them again, both untouched and altered. Two
 * helpers convert between the stored text, a prefix followed by Base64, and the raw bytes, so that
 * a test can change a single byte and wrap the result up again. A value opens only with the key
 * and slot it was sealed with and with its bytes intact; otherwise Open yields no value instead of
 * throwing. A key of the wrong length is refused in the constructor.
 */
#include "platform/base/TokenCipher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/base/Crypto.h"

namespace {

using platform::TokenCipher;

const std::string kKey(32, '\x42');
const std::string kToken = R"({"access_token":"eyJ.a.b","refresh_token":"r-1","expires_in":7200})";

// The raw bytes (nonce | ciphertext | tag) of a stored value.
std::string RawOf(const std::string& stored) {
    // The text must begin with the prefix, which is cut off by length without being checked.
    return platform::Base64Decode(stored.substr(TokenCipher::kPrefix.size()));
}
std::string StoredOf(const std::string& raw) {
    return std::string(TokenCipher::kPrefix) + platform::Base64Encode(raw);
}

TEST(TokenCipherTest, RoundTripsWithAFreshNonceEachSeal) {
    const TokenCipher cipher(kKey);
    // The third text takes two three-byte characters, a NUL and an x, 8 bytes in all; the length
    // is given so that the NUL does not end it. The empty text must open to an empty string, which
    // differs from no value.
    for (const std::string& plain : {kToken, std::string(), std::string("令牌\0x", 8)}) {
        const std::string a = cipher.Seal(plain, "slot-1");
        const std::string b = cipher.Seal(plain, "slot-1");
        EXPECT_TRUE(TokenCipher::IsSealed(a));
        EXPECT_NE(a, b) << "the nonce is new for every seal";
        // 12 bytes of nonce and 16 of tag; the ciphertext is as long as the plain text.
        EXPECT_EQ(RawOf(a).size(), 12 + plain.size() + 16);
        EXPECT_EQ(cipher.Open(a, "slot-1"), plain);
        EXPECT_EQ(cipher.Open(b, "slot-1"), plain);
        EXPECT_EQ(a.find("access_token"), std::string::npos);
    }
}

TEST(TokenCipherTest, NothingOpensForTamperingAnotherSlotOrAnotherKey) {
    const TokenCipher cipher(kKey);
    const std::string stored = cipher.Seal(kToken, "app-42-Mainland-InnerToken");
    const std::string raw = RawOf(stored);
    // A flipped bit in the nonce, the ciphertext and the tag.
    for (std::size_t at : {std::size_t{0}, std::size_t{11}, std::size_t{12}, raw.size() / 2,
                           raw.size() - 16, raw.size() - 1}) {
        std::string bad = raw;
        // Offsets 0 and 11 are the ends of the nonce, 12 is the first ciphertext byte and size -
        // 16 the first byte of the tag.
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_FALSE(cipher.Open(StoredOf(bad), "app-42-Mainland-InnerToken")) << "byte " << at;
    }
    EXPECT_FALSE(
        cipher.Open(StoredOf(raw.substr(0, raw.size() - 1)), "app-42-Mainland-InnerToken"));
    // The slot is not stored with the value, so the caller must give the same one again.
    EXPECT_FALSE(cipher.Open(stored, "app-42-Overseas-InnerToken"));
    EXPECT_FALSE(cipher.Open(stored, ""));
    EXPECT_FALSE(TokenCipher(std::string(32, '\x43')).Open(stored, "app-42-Mainland-InnerToken"));
    // The unaltered value still opens, so the refusals above came from what was changed.
    EXPECT_TRUE(cipher.Open(stored, "app-42-Mainland-InnerToken"));
}

TEST(TokenCipherTest, MalformedStoredFormsOpenToNothing) {
    const TokenCipher cipher(kKey);
    const std::string stored = cipher.Seal(kToken, "s");
    const std::string body = stored.substr(TokenCipher::kPrefix.size());
    // Prefix and body must both be exact. AAAA is good Base64 but decodes to 3 bytes, fewer than
    // the 28 that nonce and tag need.
    for (const std::string& text :
         {std::string(kToken),                                                 // plain
          std::string("QVENC1:"),                                              // nothing after it
          std::string("QVENC1:AAAA"),                                          // too short
          std::string("QVENC1:") + body + "!",                                 // not Base64
          std::string("QVENC1:") + body.substr(0, 4) + "\n" + body.substr(4),  // white space
          std::string("qvenc1:") + body,                                       // prefix case
          std::string("QVENC2:") + body}) {
        EXPECT_FALSE(cipher.Open(text, "s")) << text;
    }
    EXPECT_FALSE(TokenCipher::IsSealed(kToken));
    EXPECT_FALSE(TokenCipher::IsSealed(" QVENC1:" + body));
}

TEST(TokenCipherTest, KeyMustHave32Bytes) {
    EXPECT_THROW(TokenCipher(std::string(31, 'k')), std::invalid_argument);
    EXPECT_THROW(TokenCipher(std::string(33, 'k')), std::invalid_argument);
    EXPECT_THROW(TokenCipher(""), std::invalid_argument);
}

}  // namespace
