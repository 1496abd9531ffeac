/*
 * Checks how claims are read from the payload of a JWT and how InnerToken uses them. Tokens are
 * built with the helpers of JwtText.h or put together by hand to break one part at a time. A text
 * with the wrong number of parts is told from an unreadable payload by a log line, which the
 * fixture counts; both give the same fallback values, an empty subject and category -1. The last
 * test shows through the same count which of the two claims InnerToken keeps.
 */
#include "sdk/account/JWTHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/account/InnerToken.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/sdk/account/JwtText.h"

namespace {

using namespace Quorvel::Sdk::Account;
using accounttest::Base64Url;
using accounttest::MakeJwt;

class JWTHelperTest : public accounttest::AccountFixture {
protected:
    std::size_t InvalidLines() const { return AccountLinesWith("不是一个有效的 JWT").size(); }
};

TEST_F(JWTHelperTest, ClaimsOfValidAndInvalidTokens) {
    struct Case {
        const char* name;
        std::string jwt;
        std::string sub;
        int category;
        bool invalidLine;
    };
    // A readable header and a dot, so that in the rows using it the payload is the part that
    // fails.
    const std::string head = Base64Url("{}") + ".";
    // 4294967303 is 2^32 + 7, so cutting it to 32 bits would wrongly give 7; -1 shows that the
    // range is checked. A category in quotes or with a fraction is not converted either, while a
    // numeric subject becomes text.
    const std::vector<Case> cases = {
        {"sub and category", MakeJwt(R"({"sub":"u-1","login_category":7})"), "u-1", 7, false},
        {"numeric sub", MakeJwt(R"({"sub":12345,"login_category":"7"})"), "12345", -1, false},
        {"no claims", MakeJwt(R"({"exp":1})"), "", -1, false},
        {"category not an integer", MakeJwt(R"({"sub":"a","login_category":7.5})"), "a", -1, false},
        {"category outside 32 bits", MakeJwt(R"({"sub":"a","login_category":4294967303})"), "a", -1,
         false},
        {"payload not JSON", head + Base64Url("not json") + ".s", "", -1, false},
        {"payload a JSON array", head + Base64Url(R"(["sub"])") + ".s", "", -1, false},
        {"payload empty", head + ".s", "", -1, false},
        {"payload not base64url", head + "a*b.s", "", -1, false},
        {"white space in the payload", head + "eyJz dWIiOiJ4In0.s", "", -1, false},
        {"two parts", "a.b", "", -1, true},
        {"four parts", "a.b.c.d", "", -1, true},
        {"empty parts count", "..", "", -1, false},
        {"one part", "nodots", "", -1, true},
        {"empty", "", "", -1, false},
    };
    for (const auto& c : cases) {
        // The log grows over the rows, so the difference is what counts.
        const std::size_t before = InvalidLines();
        EXPECT_EQ(JWTHelper::GetSubValue(c.jwt), c.sub) << c.name;
        EXPECT_EQ(JWTHelper::GetLoginCategory(c.jwt), c.category) << c.name;
        // Both getters parse the token for themselves, hence two lines for one malformed text.
        EXPECT_EQ(InvalidLines() - before, c.invalidLine ? 2u : 0u) << c.name;
    }
}

TEST_F(JWTHelperTest, Base64UrlPaddingAndCharacters) {
    // Payload lengths giving every remainder mod 4, and bytes that encode
    // to '-' and '_' in base64url ('>' and '?' in "~~>??").
    const std::vector<std::string> payloads = {R"({"sub":"a"})", R"({"sub":"ab"})",
                                               R"({"sub":"abc"})", R"({"sub":"abcd"})",
                                               R"({"sub":"~~>??","login_category":3})"};
    bool sawDash = false;
    bool sawUnderscore = false;
    std::vector<std::size_t> remainders;
    for (const auto& payload : payloads) {
        const std::string encoded = Base64Url(payload);
        // Unpadded base64 leaves a remainder of 0, 2 or 3. The 11 bytes of the first payload give
        // 15 characters, remainder 3; the 13 of the third give 18, remainder 2. These two are the
        // ones where padding has to be put back before decoding.
        remainders.push_back(encoded.size() % 4);
        sawDash = sawDash || encoded.find('-') != std::string::npos;
        sawUnderscore = sawUnderscore || encoded.find('_') != std::string::npos;
        const std::string jwt = "h." + encoded + ".s";
        // "h" and "s" are no encoded JSON: the payload is read without decoding its neighbours.
        EXPECT_EQ(JWTHelper::JwtToJson(jwt), payload);
    }
    EXPECT_TRUE(sawDash && sawUnderscore);
    EXPECT_NE(std::find(remainders.begin(), remainders.end(), 2u), remainders.end());
    EXPECT_NE(std::find(remainders.begin(), remainders.end(), 3u), remainders.end());
    EXPECT_EQ(JWTHelper::GetSubValue("h." + Base64Url(payloads[4]) + ".s"), "~~>??");
}

TEST_F(JWTHelperTest, InnerTokenCachesTheSubjectAndReadsTheCategoryEachTime) {
    InnerToken token(MakeJwt(R"({"sub":"u-9","login_category":5})"), "r", 1);
    EXPECT_EQ(token.Sub(), "u-9");
    EXPECT_EQ(token.Sub(), "u-9");
    // Empty until Category() has been asked once; that call stores its result.
    EXPECT_FALSE(token.LastCategory());
    EXPECT_EQ(token.Category(), 5);
    EXPECT_EQ(token.LastCategory(), 5);

    // An empty subject is kept too: the invalid JWT is reported once.
    InnerToken invalid("not-a-jwt", "r", 1);
    EXPECT_EQ(invalid.Sub(), "");
    EXPECT_EQ(invalid.Sub(), "");
    EXPECT_EQ(InvalidLines(), 1u);
    EXPECT_EQ(invalid.Category(), -1);
    EXPECT_EQ(invalid.Category(), -1);
    // One line from the two Sub() calls plus one from each Category() call makes 3.
    EXPECT_EQ(InvalidLines(), 3u) << "the category is read on every call";

    // The conversion writes the token members and leaves the kept subject and category out.
    const platform::OrderedJson json = token;
    EXPECT_EQ(json.dump(),
              R"({"access_token":")" + token.Value() + R"(","refresh_token":"r","expires_in":1})");
}

}  // namespace
