// The account gateway routes of the development backend, by plain HTTP.
#include <gtest/gtest.h>

#include <httplib.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"

namespace devserver {
namespace {

// Starts a development backend for each test, sends requests to its account routes over loopback
// and compares the answers with the server's own account store. A test usually signs in first,
// takes the access token from the answer and sends it as the bearer of later calls. Tokens,
// bindings and deletion state carry over from call to call, so the steps inside a test depend on
// their order, while separate tests share nothing. The helpers return the HTTP status beside the
// parsed body because a refusal may show in the status, in the body's code, or in both.
class AccountRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevServerOptions options;
        options.contentFolder = content_.Path();
        // Swallows the server's output so that it does not mix with the test log.
        options.out = [](const std::string&) {};
        server_ = std::make_unique<DevServer>(options);
        server_->Start();
        // Made after Start(), since the client needs the port the server listens on.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }
    // Status and parsed body of a POST.
    std::pair<int, platform::Json> Post(const std::string& path, const platform::Json& body,
                                        const std::string& bearer = "") {
        httplib::Headers headers;
        // Without a bearer the header is left out altogether, so that case is a missing header and
        // not an empty token.
        if (!bearer.empty())
            headers.emplace("Authorization", "Bearer " + bearer);
        const auto res = client_->Post(path, headers, body.dump(), "application/json");
        EXPECT_TRUE(res) << path;
        // EXPECT_TRUE does not stop the helper, so this keeps a failed request from being
        // dereferenced. Status 0 is no HTTP status and fails the caller's check as well.
        if (!res)
            return {0, nullptr};
        // Throws when the body is not JSON, so this helper is for routes that answer with JSON.
        return {res->status, platform::Json::parse(res->body)};
    }

    // Status and parsed body (null when not JSON) of a GET or DELETE.
    std::pair<int, platform::Json> Call(const std::string& method, const std::string& path,
                                        const std::string& bearer) {
        httplib::Headers headers;
        if (!bearer.empty())
            headers.emplace("Authorization", "Bearer " + bearer);
        // Whatever is not "GET" is sent as a DELETE.
        const auto res = method == "GET" ? client_->Get(path, headers) : client_->Delete(path, headers);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {0, nullptr};
        // The last argument turns exceptions off, so a body that is not JSON does not end the test
        // the way it would in Post.
        return {res->status, platform::Json::parse(res->body, nullptr, false)};
    }
    // A code login of `account` (made when new): its access token.
    std::string SignInByCode(const std::string& account) {
        // Works only while the backend still takes this code; a test that calls
        // SetVerificationCode has to send its own.
        const auto [status, pair] =
            Post("/v1/account/login_by_chk_code", {{"account", account}, {"chk_code", "246810"}});
        EXPECT_EQ(status, 200);
        // An empty token after a failed login, since reading "access_token" from an error body
        // would throw.
        return status == 200 ? pair["access_token"].get<std::string>() : "";
    }
    // The oauth item of a category.
    static platform::Json Item(const platform::Json& status, int category) {
        for (const auto& item : status["oauth_items"])
            if (item["category"] == category)
                return item;
        // A missing category gives null. Its ["bind"] is then null too, which equals neither true
        // nor false, so the caller's check fails instead of passing by chance.
        return nullptr;
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // content folder outlasts them both.
    testsupport::TempDir content_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(AccountRoutesTest, AGuestIdKeepsItsAccountAndCanBeRefusedOnRequest) {
    const auto [status, first] = Post("/v2/account/login_by_guest", {{"guest_id", "g1"}});
    ASSERT_EQ(status, 200);
    // The first login with an unknown guest id creates the account; the later one with the same id
    // must answer false.
    EXPECT_TRUE(first["is_register"].get<bool>());
    const auto user = server_->Accounts().UserOfAccessToken(first["access_token"]);
    ASSERT_TRUE(user);
    EXPECT_TRUE(server_->Accounts().FindById(*user)->guest);

    // Two logins are to be refused, and the loop uses up both. The id is already known by then, so
    // the refusal does not depend on the account being new.
    server_->FailNextGuestLogins(2);
    for (int i = 0; i < 2; ++i) {
        const auto [refused, body] = Post("/v2/account/login_by_guest", {{"guest_id", "g1"}});
        EXPECT_EQ(refused, 400);
        EXPECT_EQ(body["code"], 32005);
    }
    const auto [again, second] = Post("/v2/account/login_by_guest", {{"guest_id", "g1"}});
    ASSERT_EQ(again, 200);
    EXPECT_FALSE(second["is_register"].get<bool>());
    // The same user as before the refusals: they neither removed nor replaced the account.
    EXPECT_EQ(server_->Accounts().UserOfAccessToken(second["access_token"]), user);
    // A body without a guest_id is refused with 400 and makes no guest.
    EXPECT_EQ(Post("/v2/account/login_by_guest", {{"channel", "pc"}}).first, 400);
}

TEST_F(AccountRoutesTest, ABindNeedsTheBearerAndTheRefreshTakesTheCategory) {
    const auto [status, guest] = Post("/v2/account/login_by_guest", {{"guest_id", "g2"}});
    ASSERT_EQ(status, 200);
    // Two tokens are in play: the body carries the QQ one to be bound, the header says who is
    // binding. A wrong header is refused before the same body is accepted below.
    EXPECT_EQ(Post("/v2/account/bind_qq", {{"access_token", "qq-1"}}, "wrong").first, 401);
    EXPECT_EQ(Post("/v2/account/bind_qq", {{"access_token", "qq-1"}},
                   guest["access_token"].get<std::string>())
                  .first,
              200);
    const auto [login, byQQ] = Post("/v2/account/login_by_qq", {{"access_token", "qq-1"}});
    ASSERT_EQ(login, 200);
    // Logging in with the bound QQ token has to reach the guest's account, not open a second one.
    EXPECT_EQ(server_->Accounts().UserOfAccessToken(byQQ["access_token"]),
              server_->Accounts().UserOfAccessToken(guest["access_token"]));

    const auto [refreshed, pair] =
        Post("/v1/account/refresh_token",
             {{"login_category", 8}, {"refresh_token", guest["refresh_token"]}});
    ASSERT_EQ(refreshed, 200);
    const auto user = server_->Accounts().UserOfAccessToken(pair["access_token"]);
    ASSERT_TRUE(user);
    // The category sent with the refresh is stored on the account, so it now reads 8 although the
    // login was a guest one.
    EXPECT_EQ(server_->Accounts().FindById(*user)->loginCategory, 8);
    // The first refresh spent this token; only the one in the new pair is still good.
    EXPECT_EQ(Post("/v1/account/refresh_token", {{"refresh_token", guest["refresh_token"]}}).first,
              401)
        << "used once";
}

TEST_F(AccountRoutesTest, TicketAgreementInfoAndPages) {
    const auto ticket = client_->Get("/v3/account/wechat_scan_ticket");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(platform::Json::parse(ticket->body)["ticket"].get<std::string>().size(), 32u);

    auto info = client_->Get("/v1/app/account_agreement_info");
    ASSERT_TRUE(info);
    const auto defaults = platform::Json::parse(info->body);
    EXPECT_EQ(defaults["login_version"], 1);
    const std::string used = defaults["used_url"];
    const std::string base = server_->BaseUrl();
    // Stops the test here if the prefix is wrong, because the loop cuts base.size() characters off
    // the addresses.
    ASSERT_EQ(used.rfind(base, 0), 0u) << used;
    for (const char* key : {"used_url", "secret_url", "child_url"}) {
        const std::string url = defaults[key];
        // The client is already tied to the host and takes a path, so the base is removed from the
        // absolute address.
        const auto page = client_->Get(url.substr(base.size()));
        ASSERT_TRUE(page) << url;
        EXPECT_EQ(page->status, 200) << url;
        EXPECT_NE(page->body.find("<html>"), std::string::npos);
    }
    // Replaces the whole answer instead of merging: secret_url and child_url are gone from the
    // text compared below.
    server_->SetAgreementInfo({{"login_version", 3}, {"used_url", ""}});
    info = client_->Get("/v1/app/account_agreement_info");
    EXPECT_EQ(info->body, R"({"login_version":3,"used_url":""})");
}

TEST_F(AccountRoutesTest, PasswordCodeSignupAndResetOnTheDemoAccount) {
    const std::string md5 = AccountStore::PasswordDigest("quorvel-demo");
    // The client sends the digest of the password. The plain text sent next is refused with 20001,
    // even though it is the right password.
    const auto [ok, login] =
        Post("/v1/account/login_by_password", {{"account", "demo@quorvel.dev"}, {"password", md5}});
    ASSERT_EQ(ok, 200);
    EXPECT_TRUE(server_->Accounts().UserOfAccessToken(login["access_token"]));
    EXPECT_EQ(Post("/v1/account/login_by_password",
                   {{"account", "demo@quorvel.dev"}, {"password", "quorvel-demo"}})
                  .second["code"],
              20001)
        << "only the digest is compared";

    EXPECT_EQ(Post("/v1/common/create_code",
                   {{"account", "a@b.c"}, {"code_action", 1}, {"code_category", 2}})
                  .first,
              200);
    // Asking for a code does not make just any code pass: "1" is refused with 20002.
    EXPECT_EQ(Post("/v1/account/login_by_chk_code", {{"account", "a@b.c"}, {"chk_code", "1"}})
                  .second["code"],
              20002);
    // From here on "777" is the accepted code for the rest of the test.
    server_->SetVerificationCode("777");
    const auto [code, made] =
        Post("/v1/account/login_by_chk_code", {{"account", "a@b.c"}, {"chk_code", "777"}});
    ASSERT_EQ(code, 200);
    // A code login for an unknown address registers it, so no signup is needed first.
    EXPECT_TRUE(made["is_register"].get<bool>());

    const std::string fresh = AccountStore::PasswordDigest("new-pass-1");
    // The code is right, so 20003 is about the address already having an account.
    EXPECT_EQ(Post("/v1/account/signup",
                   {{"account", "demo@quorvel.dev"}, {"password", fresh}, {"chk_code", "777"}})
                  .second["code"],
              20003);
    // The reset asks for neither the old password nor a bearer; the code alone decides.
    EXPECT_EQ(Post("/v1/account/change_password", {{"account", "demo@quorvel.dev"},
                                                  {"password", fresh},
                                                  {"chk_code", "777"},
                                                  {"code_category", 2}})
                  .first,
              200);
    // The new digest must work at once, which shows that the reset was stored and not just
    // answered with 200.
    EXPECT_EQ(Post("/v1/account/login_by_password", {{"account", "demo@quorvel.dev"}, {"password", fresh}})
                  .first,
              200);
}

TEST_F(AccountRoutesTest, TheLimitCheckAnswersTheBearersStatus) {
    const auto [status, guest] = Post("/v2/account/login_by_guest", {{"guest_id", "g9"}});
    ASSERT_EQ(status, 200);
    const std::string bearer = guest["access_token"];
    // Read from the store, because SetLimitStatus takes a user id and not a token.
    const std::string user = *server_->Accounts().UserOfAccessToken(bearer);
    EXPECT_EQ(Post("/v1/native/verify_limits", {{"quick_login", false}}, "unknown").first, 401);
    // The status travels in the body while the HTTP answer stays 200, so a client has to read
    // ret_code. The 7 with its text shows that the route passes on what was set and does not map
    // it.
    for (const auto& [code, message] : std::vector<std::pair<int, std::string>>{
             {1, ""}, {1000, ""}, {2002, "冷静期"}, {2003, ""}, {2004, ""}, {7, "x"}}) {
        ASSERT_TRUE(server_->SetLimitStatus(user, code, message));
        const auto [answered, body] = Post("/v1/native/verify_limits", {{"quick_login", true}}, bearer);
        EXPECT_EQ(answered, 200);
        EXPECT_EQ(body["ret_code"], code);
        EXPECT_EQ(body["ret_message"], message);
        EXPECT_EQ(body["user_id"], user);
    }
    EXPECT_EQ(Post("/v1/native/recall_delete", platform::Json::object(), "unknown").first, 401);
    // Puts the account back into 2002, since the loop left it at 7. The recall must then bring it
    // to 1.
    ASSERT_TRUE(server_->SetLimitStatus(user, 2002));
    EXPECT_EQ(Post("/v1/native/recall_delete", platform::Json::object(), bearer).first, 200);
    EXPECT_EQ(Post("/v1/native/verify_limits", {{"quick_login", false}}, bearer).second["ret_code"], 1);
    // The same bearer worked one line earlier, so the 401 below comes from the expiry alone.
    server_->Accounts().ExpireAccessToken(bearer);
    EXPECT_EQ(Post("/v1/native/verify_limits", {{"quick_login", false}}, bearer).first, 401);
}

TEST_F(AccountRoutesTest, TheFirstTokensCanBeBornExpiredAndTheModelOutlivesARun) {
    // Counts down by token issued: the guest login uses up the one, so the token from the refresh
    // is good again.
    server_->ExpireNextAccessTokens(1);
    const auto [status, guest] = Post("/v2/account/login_by_guest", {{"guest_id", "g10"}});
    ASSERT_EQ(status, 200);
    // The login itself still answers 200; only looking the token up fails. The refresh token given
    // with it is not affected.
    EXPECT_FALSE(server_->Accounts().UserOfAccessToken(guest["access_token"]));
    const auto [refreshed, pair] =
        Post("/v1/account/refresh_token", {{"refresh_token", guest["refresh_token"]}});
    ASSERT_EQ(refreshed, 200);
    const std::string bearer = pair["access_token"];
    EXPECT_TRUE(server_->Accounts().UserOfAccessToken(bearer));

    testsupport::TempDir dir;
    const std::string file = (dir.Path() / "state.json").string();
    // Saved after the refresh, so the file holds the new pair and not just the accounts.
    server_->Accounts().SaveTo(file);
    // A store with no server around it, standing for the next run. What it knows comes from its
    // own start and the file.
    AccountStore next;
    ASSERT_TRUE(next.LoadFrom(file));
    EXPECT_EQ(next.UserOfAccessToken(bearer), server_->Accounts().UserOfAccessToken(bearer));
    // Refresh tokens have to survive the file as well, or a player would need to sign in again
    // after a restart.
    EXPECT_TRUE(next.Refresh(pair["refresh_token"]));
    EXPECT_TRUE(next.FindByAccount("demo@quorvel.dev"));
    // A file that is not there is reported by false, not by an exception.
    EXPECT_FALSE(next.LoadFrom((dir.Path() / "missing.json").string()));
}

TEST_F(AccountRoutesTest, TheOperationRoutesNeedTheBearer) {
    struct Route {
        const char* method;
        const char* path;
    };
    // The DELETE route takes its arguments in the query, since Call sends no body.
    for (const Route& r : {Route{"GET", "/v1/native/profile"}, Route{"GET", "/v2/account/oauth"},
                           Route{"POST", "/v1/account/bind_account"}, Route{"POST", "/v2/account/unbind_oauth"},
                           Route{"DELETE", "/v1/pc/permanently_delete?chk_code=246810&code_category=1"},
                           Route{"POST", "/v1/native/heartbeat"}}) {
        // One body serves all the POST routes, each using the members it knows. With the arguments
        // filled in, a 401 points at the token and not at a missing member. The method is wrapped
        // in std::string because comparing two char pointers would compare addresses.
        const int status = std::string(r.method) == "POST"
                               ? Post(r.path, {{"new_account", "13800000009"}, {"chk_code", "246810"}, {"id", "bind-8"}},
                                      "not-a-token")
                                     .first
                               : Call(r.method, r.path, "not-a-token").first;
        EXPECT_EQ(status, 401) << r.method << " " << r.path;
    }
}

TEST_F(AccountRoutesTest, ProfileCodesBindingStatusBindAndUnbind) {
    const std::string bearer = SignInByCode("13800000123");
    const std::string user = *server_->Accounts().UserOfAccessToken(bearer);
    const auto [got, profile] = Call("GET", "/v1/native/profile", bearer);
    ASSERT_EQ(got, 200);
    // The profile must belong to the bearer's own user; no user id is sent with the request.
    EXPECT_EQ(profile["user_id"], user);

    // Codes: both members needed, only the backend's code passes.
    EXPECT_EQ(Post("/v1/common/verify_code", {{"chk_code", "246810"}}).first, 400);
    // All members are present here, so the 30001 is about the code. The call before it lacks two
    // members and gets a plain 400.
    EXPECT_EQ(Post("/v1/common/verify_code", {{"chk_code", "1"}, {"code_action", 22}, {"code_category", 1}})
                  .second["code"],
              30001);
    EXPECT_EQ(Post("/v1/common/verify_code", {{"chk_code", "246810"}, {"code_action", 22}, {"code_category", 1}})
                  .first,
              200);

    // The account's own phone is bound; QQ once bound, then unbound once.
    auto status = Call("GET", "/v2/account/oauth?device_category=1&mainland=True&app_id=a", bearer).second;
    // Category 9 is the phone, bound from the start because the account was made with one; the
    // number serves as its nickname. Category 8 is QQ, which is bound and unbound below.
    EXPECT_EQ(Item(status, 9)["bind"], true);
    EXPECT_EQ(Item(status, 9)["nickname"], "13800000123");
    EXPECT_EQ(Item(status, 6)["bind"], false);
    EXPECT_EQ(Item(status, 8)["bind"], false);
    ASSERT_EQ(Post("/v2/account/bind_qq", {{"access_token", "qq-7"}}, bearer).first, 200);
    // Asked again because the earlier answer is a snapshot from before the bind.
    status = Call("GET", "/v2/account/oauth", bearer).second;
    EXPECT_EQ(Item(status, 8)["bind"], true);
    // Unbinding goes by the item's id, which is taken from the status and not built from the
    // category.
    EXPECT_EQ(Post("/v2/account/unbind_oauth", {{"id", Item(status, 8)["id"]}}, bearer).first, 200);
    EXPECT_EQ(Item(Call("GET", "/v2/account/oauth", bearer).second, 8)["bind"], false);
    // The binding is already gone, so a second unbind is refused with 9004 instead of quietly
    // succeeding.
    EXPECT_EQ(Post("/v2/account/unbind_oauth", {{"id", "bind-8"}}, bearer).second["code"], 9004);

    // Binding an e-mail with a password: the code decides, another user's text is refused.
    EXPECT_EQ(Post("/v1/account/bind_account", {{"new_account", "ann@example.com"}, {"chk_code", "1"}}, bearer)
                  .second["code"],
              30001);
    // The code is right, so 30002 says that the address belongs to another account. Neither
    // refusal may change the account, as the bind below still has to work.
    EXPECT_EQ(Post("/v1/account/bind_account", {{"new_account", "demo@quorvel.dev"}, {"chk_code", "246810"}},
                   bearer)
                  .second["code"],
              30002);
    const std::string md5 = AccountStore::PasswordDigest("pass-word-1");
    ASSERT_EQ(Post("/v1/account/bind_account",
                   {{"new_account", "ann@example.com"}, {"password", md5}, {"chk_code", "246810"}}, bearer)
                  .first,
              200);
    // The account's text is now the e-mail in place of the phone number it signed up with, under
    // the same user id.
    EXPECT_EQ(server_->Accounts().FindById(user)->account, "ann@example.com");
    EXPECT_EQ(Post("/v1/account/login_by_password", {{"account", "ann@example.com"}, {"password", md5}}).first,
              200);
}

TEST_F(AccountRoutesTest, AForcedPhoneBindingNeedsAKnownBindCode) {
    const auto [made, guest] = Post("/v2/account/login_by_guest", {{"guest_id", "g-forced"}});
    ASSERT_EQ(made, 200);
    const std::string user = *server_->Accounts().UserOfAccessToken(guest["access_token"]);
    // Complete but for the bind code, which names no user, so the 400 can only come from that.
    const platform::Json unknown{{"account", "13800000456"}, {"bind_account_code", "nobody"}, {"chk_code", "246810"}};
    EXPECT_EQ(Post("/v2/account/third_party_bind_account", unknown).first, 400);
    // Sent without a bearer: the bind code, here the guest's user id, says which account receives
    // the phone.
    const auto [bound, pair] = Post("/v2/account/third_party_bind_account",
                                    {{"account", "13800000456"}, {"bind_account_code", user}, {"chk_code", "246810"}});
    ASSERT_EQ(bound, 200);
    // The new token leads to the same user, so the guest's account was kept and not swapped for a
    // new one.
    EXPECT_EQ(server_->Accounts().UserOfAccessToken(pair["access_token"]), user);
    // With a phone bound, the account stops counting as a guest.
    EXPECT_FALSE(server_->Accounts().FindById(user)->guest);
}

TEST_F(AccountRoutesTest, ADeletionCoolsOffUntilRecalledAndHeartbeatsAreCounted) {
    const std::string bearer = SignInByCode("13800000789");
    const std::string user = *server_->Accounts().UserOfAccessToken(bearer);
    // The deletion's code goes to the bound account: no text, the session decides.
    const platform::Json toBound{{"account", ""}, {"code_action", 17}, {"code_category", 1}};
    // With an empty account and no bearer, nothing says who should get the code.
    EXPECT_EQ(Post("/v1/common/create_code", toBound).first, 400);
    EXPECT_EQ(Post("/v1/common/create_code", toBound, bearer).first, 200);
    // A wrong code gives 30001, a missing code_category 400. The account must not be marked for
    // deletion by either.
    EXPECT_EQ(Call("DELETE", "/v1/pc/permanently_delete?chk_code=1&code_category=1", bearer).second["code"], 30001);
    EXPECT_EQ(Call("DELETE", "/v1/pc/permanently_delete?chk_code=246810", bearer).first, 400);
    // Taken before the request. With the time after it, it brackets the server's own clock
    // reading, so the check holds even if a second passes in between.
    const std::int64_t before = std::time(nullptr);
    const auto [deleted, result] =
        Call("DELETE", "/v1/pc/permanently_delete?chk_code=246810&code_category=1&app_id=a", bearer);
    ASSERT_EQ(deleted, 200);
    const std::int64_t deadline = result["deadline"];
    // Sixteen days in seconds: 16 * 24 * 3600 = 1382400.
    EXPECT_GE(deadline, before + 16 * 24 * 3600);
    EXPECT_LE(deadline, std::time(nullptr) + 16 * 24 * 3600);
    // The bearer still works during the cooling-off time; the pending deletion shows as status
    // 2002.
    EXPECT_EQ(Post("/v1/native/verify_limits", {{"quick_login", false}}, bearer).second["ret_code"], 2002);
    ASSERT_EQ(Post("/v1/native/recall_delete", platform::Json::object(), bearer).first, 200);
    // The recall puts the status back to 1, the value of an account without limits.
    EXPECT_EQ(Post("/v1/native/verify_limits", {{"quick_login", false}}, bearer).second["ret_code"], 1);

    // The other calls made with this bearer must not have counted as heartbeats.
    EXPECT_EQ(server_->HeartbeatCount(user), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Post("/v1/native/heartbeat", platform::Json::object(), bearer).first, 200);
    EXPECT_EQ(server_->HeartbeatCount(user), 2);
    // An unknown user counts as 0, so the two heartbeats were booked on the bearer's user only.
    EXPECT_EQ(server_->HeartbeatCount("someone-else"), 0);
}

}  // namespace
}  // namespace devserver
