/*
 * Checks that an AccountStore keeps accounts, hands out tokens and ages them, all in memory with
 * no server. The fixture gives the store a clock that reads a plain member, so a test moves time
 * by changing that number. Accounts come first, since tokens are issued for the id AddAccount
 * returns; the token pair then goes back into lookup, refresh and expiry.
 */
#include "devserver/AccountStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Crypto.h"
#include "platform/base/Json.h"

namespace devserver {
namespace {

// The payload of a minted token, decoded.
platform::OrderedJson PayloadOf(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    // JWT parts are base64url without padding, so the two swapped characters and the missing "="
    // are restored before decoding. A part of 62 characters gets two; one of 64 gets none, because
    // the outer % 4 turns 4 into 0.
    std::string part = token.substr(first + 1, second - first - 1);
    std::replace(part.begin(), part.end(), '-', '+');
    std::replace(part.begin(), part.end(), '_', '/');
    part.append((4 - part.size() % 4) % 4, '=');
    return platform::OrderedJson::parse(platform::Base64Decode(part));
}

class AccountStoreTest : public ::testing::Test {
protected:
    std::int64_t now_ = 1700000000;
    // The lambda reads now_ at each call, so a later change to now_ reaches the store.
    AccountStore store_{[this] { return now_; }};
};

TEST_F(AccountStoreTest, AccountsByIdTextAndPassword) {
    DevAccount ann;
    ann.account = "13800000000";
    ann.passwordMd5 = AccountStore::PasswordDigest("secret");
    ann.loginCategory = 9;
    const std::string id = store_.AddAccount(ann);
    EXPECT_EQ(id, "u1");
    DevAccount guest;
    guest.guest = true;
    EXPECT_EQ(store_.AddAccount(guest), "u2");
    EXPECT_EQ(AccountStore::PasswordDigest("secret"), "5eb65d433a752f20d1da4eb86c784c8a");

    EXPECT_EQ(store_.FindByAccount("13800000000")->userId, "u1");
    // The guest was added with no account text, and a blank lookup must not find it.
    EXPECT_FALSE(store_.FindByAccount(""));
    EXPECT_TRUE(store_.FindById("u2")->guest);
    EXPECT_TRUE(store_.CheckPassword("13800000000", AccountStore::PasswordDigest("secret")));
    EXPECT_FALSE(store_.CheckPassword("13800000000", AccountStore::PasswordDigest("other")));
    EXPECT_FALSE(store_.CheckPassword("13800000000", "secret")) << "only the digest counts";
    EXPECT_FALSE(store_.CheckPassword("", ""));

    // This is a copy; the store learns of the new name through UpdateAccount.
    auto changed = *store_.FindById("u1");
    changed.displayName = "Ann";
    EXPECT_TRUE(store_.UpdateAccount(changed));
    EXPECT_EQ(store_.ProfileJson("u1")["display_name"], "Ann");
    EXPECT_EQ(store_.ProfileJson("u1")["login_category"], 9);
    EXPECT_TRUE(store_.ProfileJson("nobody").is_null());
}

TEST_F(AccountStoreTest, AccessTokensAreJwtShapedWithTheirClaims) {
    const std::string id = store_.AddAccount(DevAccount{});
    const auto pair = store_.IssueTokens(id, 7);
    EXPECT_EQ(std::count(pair.accessToken.begin(), pair.accessToken.end(), '.'), 2);
    EXPECT_EQ(pair.accessToken.find('='), std::string::npos);
    // Comparing the dumped text also fixes the order of the claims. The exp is the clock plus the
    // lifetime: 1700000000 + 7200 = 1700007200.
    EXPECT_EQ(PayloadOf(pair.accessToken).dump(),
              R"({"sub":"u1","login_category":7,"exp":1700007200})");
    EXPECT_EQ(pair.expiresIn, 7200);
    EXPECT_EQ(pair.refreshToken.size(), 48u);
    // Issuing with a category also writes it to the account.
    EXPECT_EQ(store_.FindById(id)->loginCategory, 7);
    // Two tokens of one user in the same second still differ.
    EXPECT_NE(store_.IssueTokens(id).accessToken, pair.accessToken);
}

TEST_F(AccountStoreTest, TokensLiveUntilExpiredAndRefreshTokensAreUsedOnce) {
    const std::string id = store_.AddAccount(DevAccount{});
    const auto pair = store_.IssueTokens(id);
    EXPECT_EQ(store_.UserOfAccessToken(pair.accessToken), id);
    EXPECT_FALSE(store_.UserOfAccessToken("forged." + pair.accessToken));

    const auto next = store_.Refresh(pair.refreshToken, 3);
    ASSERT_TRUE(next);
    EXPECT_EQ(PayloadOf(next->accessToken)["login_category"], 3);
    EXPECT_FALSE(store_.Refresh(pair.refreshToken)) << "used up";
    EXPECT_EQ(store_.UserOfAccessToken(next->accessToken), id);

    // The clock has not moved yet, so only the explicit expiry can end this token.
    store_.ExpireAccessToken(next->accessToken);
    EXPECT_FALSE(store_.UserOfAccessToken(next->accessToken));
    // Moves by exactly one lifetime, so a token must already be refused at that second.
    now_ += AccountStore::kAccessTokenSeconds;
    EXPECT_FALSE(store_.UserOfAccessToken(pair.accessToken)) << "past its exp";
    // The refresh token still works although its access token was expired.
    EXPECT_TRUE(store_.Refresh(next->refreshToken));
}

}  // namespace
}  // namespace devserver
