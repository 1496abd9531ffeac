// With every log switch on, no captured line shows a token, a password (or
// its digest), a code or a guest id of the account requests, their answers
// or the login history.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/JWTHelper.h"
#include "sdk/account/LoginHistoryRecord.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/sdk/account/JwtText.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// Adds one helper to the account fixture, whose network, fake HTTP side and captured log lines the
// test shares.
class NoSecretsInLogsTest : public accounttest::AccountFixture {
protected:
    // Sends one request and answers the newest exchange, so the send must have created its
    // exchange by the time it returns. Callers name T themselves, because it cannot be deduced
    // from a pointer to a derived request. The callable is empty: just the log lines matter.
    template <class T>
    void SendAndAnswer(std::shared_ptr<Core::ZeltoRequestAbstract<T>> request, int status,
                       const std::string& body) {
        Network().Send<T>(std::move(request), Core::ResultCallable<T>());
        http_->Respond(http_->Count() - 1, status, body, R"({"Trace-Id":"trace-1"})");
    }
};

// Runs in three stages: requests with planted secrets and their answers, then the history and JWT
// error lines, then the same requests as the backend would record them. The search comes after the
// sends, so one pass covers what all of them logged.
TEST_F(NoSecretsInLogsTest, RequestsAnswersAndHistoryLinesAreMasked) {
    // Switched on before any request is sent, since a quiet log would hide a leak.
    Core::ZeltoInitializer::SetDebugLog(true);
    SetUpNetwork(true);
    const std::string bearer = "bearer-Secret-11";
    account_->token = std::make_shared<testsupport::FakeInnerToken>(bearer);
    account_->nextToken = "fresh-Secret-12";

    const std::string password = "pw-Secret-13";
    // Nearly each value has a number of its own, so a failure names the one that leaked. The
    // search wants the whole string: a line that keeps just "acc-" passes, and the phone number is
    // not in the list. The MD5 digest is listed because a password must not show in hashed form
    // either.
    const std::vector<std::string> secrets = {bearer,
                                              "fresh-Secret-12",
                                              password,
                                              Core::CryptoHelper::ComputeMD5Hash(password, false),
                                              "code-778899",
                                              "guest-Secret-14",
                                              "kid-Secret-15",
                                              "mac-Secret-16",
                                              "authc-Secret-17",
                                              "idtok-Secret-18",
                                              "bind-Secret-19",
                                              "acc-Secret-20",
                                              "rf-Secret-21",
                                              "qq-Secret-22",
                                              "other-Secret-23",
                                              "rfin-Secret-24",
                                              "input-Secret-25"};

    // The two raw strings join into one JSON text. It plants secrets in the answers, as an access
    // token, a refresh token and a bind code, so masking is tested in both directions.
    const std::string loginAnswer =
        R"({"access_token":"acc-Secret-20","refresh_token":"rf-Secret-21","expires_in":7200,)"
        R"("bind_account":false,"bind_account_code":"bind-Secret-19"})";
    SendAndAnswer<LoginResultPtr>(
        std::make_shared<PostLoginWithPasswordRequest>("13800000000", password), 200, loginAnswer);
    SendAndAnswer<LoginResultPtr>(
        std::make_shared<PostLoginWithCodeRequest>("13800000000", "code-778899"), 200, loginAnswer);
    // A refused login takes the error path, where the guest id must stay hidden as well.
    SendAndAnswer<LoginResultPtr>(
        std::make_shared<PostLoginWithUniqueIDRequest>("guest-Secret-14", "pc"), 400,
        R"({"code":32005,"message":"游客账号无效"})");
    SendAndAnswer<LoginResultPtr>(
        std::make_shared<PostLoginWithTapTapRequest>("kid-Secret-15", "mac-Secret-16"), 200,
        loginAnswer);
    // The error body is plain text that repeats the code as key=value, so masking that only
    // understood JSON fields would let it through.
    SendAndAnswer<LoginResultPtr>(std::make_shared<PostLoginWithAppleRequest>(
                                      "apple-user", "authc-Secret-17", "idtok-Secret-18", "Ann"),
                                  500, "upstream echoed authorization_code=authc-Secret-17");
    SendAndAnswer<LoginResultPtr>(std::make_shared<PostLoginWithQQRequest>("qq-Secret-22"), 200,
                                  R"({"access_token":"acc-Secret-20"})");
    SendAndAnswer<LoginResultPtr>(
        std::make_shared<PostLoginWithFacebookRequest>("input-Secret-25", "Ann"), 200,
        R"({"access_token":"acc-Secret-20"})");
    SendAndAnswer<LoginResultPtr>(std::make_shared<PostForedBindAccountRequest>(
                                      "13800000000", "code-778899", "bind-Secret-19"),
                                  200, loginAnswer);
    SendAndAnswer<Core::ZeltoVoid>(
        std::make_shared<PostBindAccountRequest>("a@b.c", password, "code-778899"), 200, "{}");
    // Here the secrets arrive inside a JSON object handed over by the caller, not as separate
    // arguments.
    SendAndAnswer<Core::ZeltoVoid>(
        std::make_shared<PostBindProviderRequest>(
            AccountProviders::TapTap,
            platform::Json::parse(R"({"kid":"kid-Secret-15","mac_key":"mac-Secret-16"})")),
        200, "{}");
    SendAndAnswer<DeleteAccountResultPtr>(
        std::make_shared<DeleteAccountRequest>("code-778899", CodeCategory::Phone), 200,
        R"({"deadline":1})");
    SendAndAnswer<Core::ZeltoVoid>(
        std::make_shared<PostVerifySmsCodeRequest>("13800000000", "code-778899", CodeAction::Login,
                                                   CodeCategory::Phone),
        200, "{}");
    // This token is passed to the request itself and differs from the session's bearer, so both
    // have to be masked.
    SendAndAnswer<LoginLimitStatusPtr>(std::make_shared<PostVerifyLimitRequest>(
                                           std::make_shared<InnerToken>("other-Secret-23", "r", 1)),
                                       200,
                                       R"({"ret_code":1,"oauth_access_token":"acc-Secret-20"})");
    // The refresh token travels in the request, and two new tokens come back in the answer.
    SendAndAnswer<InnerTokenPtr>(
        std::make_shared<PostRefreshInnerTokenRequest>(InnerToken("a", "rfin-Secret-24", 1)), 200,
        R"({"access_token":"acc-Secret-20","refresh_token":"rf-Secret-21"})");
    // A 401 with the refresh and the resend.
    Network().Send<LoginLimitStatusPtr>(std::make_shared<PostVerifyLimitRequest>(true),
                                        Core::ResultCallable<LoginLimitStatusPtr>());
    // Answers the request just sent with a 401. That leads to the resend, which is why the next
    // line reads Count() again: the last exchange is now another one.
    http_->Respond(http_->Count() - 1, 401, R"({"code":401})");
    http_->Respond(http_->Count() - 1, 200, R"({"ret_code":1})");
    // Answers that do not decode.
    SendAndAnswer<LoginResultPtr>(std::make_shared<PostLoginWithWeChatRequest>("code-778899"), 200,
                                  R"({"access_token":"acc-Secret-20)");
    // Valid JSON with a number where the access token's text belongs. The answer above is cut off
    // inside a string, so both ways of failing to decode are covered.
    SendAndAnswer<LoginResultPtr>(std::make_shared<PostLoginWithDouyinRequest>("code-778899"), 200,
                                  R"({"access_token":7,"refresh_token":"rf-Secret-21"})");

    // The history's warnings and the JWT's error line.
    std::ofstream(dataDir_.Path() / "ZSDKRecord_Mainland_app-42.json")
        << R"([{"token":{"access_token":"acc-Secret-20","refresh_token":"rf-Secret-21")";
    // The file just written breaks off after the refresh token, so Initialize() logs a read
    // failure with both tokens in reach. The save that follows also has to deal with a token that
    // is no JWT.
    LoginHistoryRecord history;
    history.Initialize();
    history.SaveOrUpdateLoginRecord(
        std::make_shared<InnerToken>("acc-Secret-20", "rf-Secret-21", 1),
        std::make_shared<UserProfile>());
    // Two parts instead of the three of a signed JWT, which takes the helper down its error path
    // with the secret in hand.
    JWTHelper::GetSubValue("acc-Secret-20.x");

    // Without these two checks the loops below would pass on an empty log and prove nothing.
    ASSERT_GE(NetworkLines().size(), 20u) << "the requests were logged";
    ASSERT_FALSE(AccountLines().empty());
    for (const auto& text : Logs().Texts()) {
        for (const auto& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in: " << text;
    }

    // What the development backend would record and print of each request.
    for (const auto& exchange : http_->Exchanges()) {
        // The exchange keeps the request as a JSON envelope. The loop rebuilds an httplib request
        // from it, since that is what the backend's masking takes.
        const auto envelope = exchange.Json();
        httplib::Request request;
        request.method = envelope["method"].get<std::string>();
        const std::string url = envelope["url"].get<std::string>();
        request.target = url.substr(url.find('/', std::string("http://").size()));
        // Without a question mark find() gives npos, and substr() then takes the whole target.
        request.path = request.target.substr(0, request.target.find('?'));
        for (const auto& [name, value] : envelope["headers"].items())
            request.headers.emplace(name, value.get<std::string>());
        if (envelope.contains("body"))
            request.body = envelope["body"].get<std::string>();
        const auto record = devserver::MaskedRecord(request);
        // Query, body and headers are joined into one string so that a single search covers them.
        // The path is not part of it.
        std::string printed = record.query + " " + record.body;
        for (const auto& [name, value] : record.headers) printed += " " + name + "=" + value;
        for (const auto& secret : secrets)
            EXPECT_EQ(printed.find(secret), std::string::npos) << secret << " in: " << printed;
    }
}

}  // namespace
