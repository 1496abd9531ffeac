/*
 * Pins down what a request sends and which inputs the helpers accept: digests, signature headers,
 * request defaults, the ordered map, and the phone and e-mail matchers. The signature and default
 * tests run on a fixture whose clock moves only when a test advances it, so timestamps can be
 * compared as fixed text. The matchers are checked against tables of chosen texts, and the e-mail
 * matcher also against std::regex on generated ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "platform/base/Crypto.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

// Overrides just the method and path, so all else the tests read from it is the base class's own
// behaviour.
class EmptyRequest final : public ZeltoRequestAbstract<> {
public:
    std::string Method() const override { return "post"; }
    std::string Path() const override { return "/x"; }
};

TEST(CryptoHelperTest, HexDigestsOfTheUtf8Bytes) {
    struct Case {
        const char* text;
        const char* md5;
        const char* md5Upper;
    };
    // The last text is two characters but six bytes in UTF-8; hashing UTF-16 units or a local code
    // page would give another digest. The source must stay saved as UTF-8 for this row to hold.
    for (const Case& c :
         {Case{"", "d41d8cd98f00b204e9800998ecf8427e", "D41D8CD98F00B204E9800998ECF8427E"},
          Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
               "9E107D9D372BB6826BD81D3542A419D6"},
          Case{"密码", "a8105204604a0b11e916f3879aae3b0b", "A8105204604A0B11E916F3879AAE3B0B"}}) {
        EXPECT_EQ(CryptoHelper::ComputeMD5Hash(c.text, false), c.md5);
        EXPECT_EQ(CryptoHelper::ComputeMD5Hash(c.text, true), c.md5Upper);
    }
    EXPECT_EQ(CryptoHelper::ComputeSHA256Hash(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(CryptoHelper::ComputeSHA256Hash("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class RequestModelTest : public testsupport::SdkFixture {};

TEST_F(RequestModelTest, SignatureIsNonceTimestampSignOverTheExactBody) {
    EmptyRequest request;
    const std::string body = R"({"a":1,"b":"x y"})";
    const ZeltoHeaders first = request.SignatureHandler(body);
    // Collected in iteration order, so the comparison fixes the order of the headers as well as
    // their presence.
    std::vector<std::string> names;
    for (const auto& [name, value] : first) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"nonce", "timestamp", "sign"}));
    const std::string nonce = *first.Find("nonce");
    ASSERT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(*first.Find("timestamp"), "1767225600");
    // The signed text is timestamp, nonce and body joined without separators, although the nonce
    // comes first among the headers. The body goes in byte for byte, so encoding the JSON again
    // with other spacing would change the sign.
    EXPECT_EQ(*first.Find("sign"), platform::ToHex(platform::Sha256("1767225600" + nonce + body)));

    // Same second, empty body: the timestamp and nonce alone, a new nonce.
    const ZeltoHeaders second = request.SignatureHandler("");
    EXPECT_NE(*second.Find("nonce"), nonce);
    EXPECT_NE(*second.Find("sign"), *first.Find("sign"));
    EXPECT_EQ(*second.Find("sign"),
              platform::ToHex(platform::Sha256("1767225600" + *second.Find("nonce"))));

    // 61500 ms is 61.5 s, and 1767225600 + 61 gives the expected value: the half second is
    // dropped, not rounded up.
    Clock().Advance(61500);
    EXPECT_EQ(*request.SignatureHandler(body).Find("timestamp"), "1767225661");
}

TEST_F(RequestModelTest, BaseDefaultsFreshMapsAndTheRefreshFlag) {
    EmptyRequest request;
    EXPECT_EQ(request.BaseURL(), "");
    EXPECT_EQ(request.Version(), "v1");
    EXPECT_EQ(request.TimeOut(), std::chrono::seconds(15));
    EXPECT_FALSE(request.AppID() || request.Channel() || request.DeviceInfo() ||
                 request.HasToken() || request.RetryFromNetworkError() || request.Signature());

    // Each call hands out a new map, so an entry set on one result does not show up in the next.
    auto headers = request.Headers();
    headers->Set("k", "v");
    EXPECT_TRUE(request.Headers()->empty());
    auto parameters = request.Parameters();
    parameters->Set("k", 1);
    EXPECT_TRUE(request.Parameters()->empty());

    EXPECT_TRUE(request.NotRefreshedToken());
    request.SetNotRefreshedToken(false);
    EXPECT_FALSE(request.NotRefreshedToken());
    // Read a second time to show that reading the flag does not set it back.
    EXPECT_FALSE(request.NotRefreshedToken());
}

TEST(ZeltoOrderedMapTest, SettingAHeldKeyKeepsItsPlace) {
    ZeltoHeaders headers{{"a", "1"}, {"b", "2"}};
    headers.Set("c", "3");
    headers.Set("a", "9");
    EXPECT_EQ(headers, (ZeltoHeaders{{"a", "9"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_TRUE(headers.Remove("b"));
    EXPECT_FALSE(headers.Contains("b"));
    EXPECT_EQ(headers.size(), 2u);
}

TEST(ZeltoStringUtilsTest, PhoneIsElevenUtf16UnitsWhateverTheyAre) {
    struct Case {
        const char* text;
        bool match;
    };
    // An emoji outside the basic plane takes two UTF-16 units: five of them and "1" make 11 and
    // match, six make 12 and do not. The Chinese numerals take one unit each.
    for (const Case& c :
         {Case{"13800138000", true}, Case{"1380013800", false}, Case{"138001380001", false},
          Case{"abc def-+!x", true}, Case{"一二三四五六七八九十百", true}, Case{"😀😀😀😀😀1", true},
          Case{"😀😀😀😀😀😀", false}, Case{"", false}}) {
        EXPECT_EQ(ZeltoStringUtils::IsMatchPhone(c.text), c.match) << c.text;
    }
}

TEST(ZeltoStringUtilsTest, EmailFollowsThePatternAsItStands) {
    struct Case {
        std::string text;
        bool match;
    };
    // The dot that closes a domain label matches nearly any character. In "ab@abcd" the label is
    // "a", "b" stands for the dot and "cd" is the ending; "ab@abc" leaves just one letter for the
    // ending.
    for (const Case& c : std::vector<Case>{
             {"john.doe@example.com", true},
             {"ab@example.com", true},
             {"a@example.com", false},    // the part before "@" needs two characters
             {"_ab@example.com", false},  // and begins with a letter or digit
             {".ab@example.com", false},
             {"-ab@example.com", false},
             {"a|b@example.com", true},  // "|" is a character of the class
             {"a+b@example.com", false},
             {"ab@example.COM", false},  // the end is two or more lower-case letters
             {"ab@example.c", false},
             {"ab@exampleXcom", true},  // any character stands for the dot
             {"ab@abcd", true},         // no dot at all, four characters
             {"ab@abc", false},
             {"ab@a-b.com", true},
             {"ab@a-b-c.com", true},  // the second "-" stands for the dot
             {"ab@a--b.com", false},
             {"ab@-a.com", false},
             {"ab@a.b.c.org", true},
             {"ab@a@b.com", true},  // a later "@" stands for a dot
             {"ab@例.com", false},
             {"ab@a例com", true},          // one UTF-16 unit stands for the dot
             {"ab@a😀com", false},          // two units do not
             {"ab@example.com ", false},   // a trailing space
             {"ab@example.com\n", false},  // a trailing line feed
             {"ab@exam\nple.com", false},
             {"ab@exam\rple.com", true},
             {"", false},
         }) {
        EXPECT_EQ(ZeltoStringUtils::IsMatchEmail(c.text), c.match) << c.text;
    }
}

TEST(ZeltoStringUtilsTest, EmailAgreesWithTheRegularExpressionOnShortTexts) {
    // Same language as the pattern with the standard engine, on texts where
    // the engines agree ("." meets no line break here).
    const std::regex pattern(
        "^[a-z0-9A-Z]+[-|a-z0-9A-Z._]+@([a-z0-9A-Z]+(-[a-z0-9A-Z]+)?.)+[a-z]{2,}$");
    // Lower-case a, b and c appear twice to make valid endings more frequent.
    const std::string alphabet = "abcabcZ09-._|@!";
    // The fixed seed and the plain remainder give the same texts on every platform, so a failure
    // can be repeated; the standard distributions may differ between libraries.
    std::mt19937 random(20260101);
    int matches = 0;
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        // Lengths run from 0 to 12. On even rounds a text longer than three gets "ab@" in place of
        // its first three characters, since purely random texts would seldom reach the domain
        // part.
        const int length = static_cast<int>(random() % 13);
        for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
        if (i % 2 == 0 && text.size() > 3)
            text = "ab@" + text.substr(3);
        const bool expected = std::regex_match(text, pattern);
        matches += expected;
        ASSERT_EQ(ZeltoStringUtils::IsMatchEmail(text), expected) << text;
    }
    // Without enough matches the agreement could merely mean that both sides refuse everything.
    EXPECT_GT(matches, 100);
}

TEST(ZeltoStringUtilsTest, EmailLengthIsBoundedAndLongTextsDoNotBacktrack) {
    const std::string suffix = "@example.com";
    // Sized so that the whole address is exactly at the limit; the extra "a" below puts it one
    // over.
    const std::string longest(ZeltoStringUtils::kMaxEmailLength - suffix.size(), 'a');
    EXPECT_TRUE(ZeltoStringUtils::IsMatchEmail(longest + suffix));
    EXPECT_FALSE(ZeltoStringUtils::IsMatchEmail("a" + longest + suffix));
    // A backtracking engine takes exponential time on these.
    std::string adversarial = "ab@";
    while (adversarial.size() < ZeltoStringUtils::kMaxEmailLength - 1) adversarial += "a";
    // With the "!" the text is exactly at the limit, so it cannot be refused for its length and
    // the matching itself has to cope with it.
    EXPECT_FALSE(ZeltoStringUtils::IsMatchEmail(adversarial + "!"));
    EXPECT_FALSE(ZeltoStringUtils::IsMatchEmail(std::string(100000, 'a') + "@b.com"));
}

}  // namespace
