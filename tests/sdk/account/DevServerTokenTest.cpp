// The development backend's tokens read as the account module reads them.
#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "sdk/account/InnerToken.h"
#include "sdk/account/JWTHelper.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;

class DevServerTokenTest : public accounttest::AccountFixture {};

// Runs a token minted by the real development server through both readers, the static helpers and
// InnerToken, which must agree on the account id and on category 5.
TEST_F(DevServerTokenTest, JwtHelperReadsTheSubjectAndCategoryTheBackendMinted) {
    devserver::DevServerOptions options;
    options.contentFolder = assetsDir_.Path();
    // Swallows the server's output.
    options.out = [](const std::string&) {};
    devserver::DevServer server(options);
    server.Start();
    devserver::DevAccount guest;
    guest.guest = true;
    const std::string id = server.Accounts().AddAccount(guest);
    const auto pair = server.Accounts().IssueTokens(id, 5);

    EXPECT_EQ(JWTHelper::GetSubValue(pair.accessToken), id);
    EXPECT_EQ(JWTHelper::GetLoginCategory(pair.accessToken), 5);
    const InnerToken token(pair.accessToken, pair.refreshToken, pair.expiresIn);
    EXPECT_EQ(token.Sub(), id);
    EXPECT_EQ(token.Category(), 5);
    // A reader that had trouble with the token would be expected to leave a line with "JWT"; a
    // well-formed one leaves none.
    EXPECT_TRUE(AccountLinesWith("JWT").empty());
}

}  // namespace
