// The session manager's account operations through the module and the API:
// the SDK started for real on the fake HTTP service (manual clock).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/account/ZeltoAccount.h"
#include "tests/support/sdk/AccountFlowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using Core::ServiceTarget;

// Both targets start from this one config, so a difference between a Mainland and an Overseas case
// comes from the ServiceTarget given to StartSdk.
const std::string kConfig = testsupport::AccountFlowFixture::kGuestAndPhoneConfig;

// The helpers search every recorded exchange, answered or not, so a test may call them before or
// after Answer. Both match on a part of the URL, and the latest match wins.
class AccountOperationsTest : public testsupport::AccountFlowFixture {
protected:
    // The last code request's body.
    platform::Json LastBody(const std::string& path) const {
        // Stays a null value when no URL contains the path.
        platform::Json body;
        for (const auto& e : http_->Exchanges()) {
            const auto json = e.Json();
            // The body is JSON text held as a string inside the envelope, hence the second parse.
            // A match without a body resets the result, so the body of an older request is not
            // returned in its place.
            if (json["url"].get<std::string>().find(path) != std::string::npos)
                body = json.contains("body") ? platform::Json::parse(json["body"].get<std::string>())
                                             : platform::Json();
        }
        return body;
    }
    // For requests that carry their parameters in the query, such as the deletion. Returns an
    // empty string when nothing matched.
    std::string LastUrl(const std::string& path) const {
        std::string url;
        for (const auto& e : http_->Exchanges()) {
            const auto u = e.Json()["url"].get<std::string>();
            if (u.find(path) != std::string::npos)
                url = u;
        }
        return url;
    }
    // Records a success as 0 and a failure as its code, so one vector shows how many callbacks ran
    // and in which order. The vector is captured by reference and must outlive the request,
    // because the callback may run as late as Answer.
    static SendCodeCallable CodeCallable(std::vector<int>& out) {
        return SendCodeCallable([&out] { out.push_back(0); },
                                [&out](SendCodeSdkErrorPtr e) { out.push_back(e->Code()); });
    }
};

// One row of the purpose table: who is signed in on which target, the purpose asked for, and the
// code_action that must reach the server.
struct PurposeCase {
    ServiceTarget target;
    bool guest;
    SendCodeType type;
    int action;  // 9003: refused
};

class PurposeTest : public AccountOperationsTest, public ::testing::WithParamInterface<PurposeCase> {};

// Each row signs in, asks for a code and compares the body sent. Accepted rows go on to the
// VerifyCode refusals, and the Overseas ones also to the input checks.
TEST_P(PurposeTest, ThePurposeTableAndTheInputChecks) {
    const PurposeCase& c = GetParam();
    StartSdk(c.target, kConfig);
    // Category 6 overseas and 9 on the mainland are the same pair that ReissueTest expects as
    // login_category.
    ASSERT_TRUE(SignIn("u-1", c.target == ServiceTarget::Overseas ? 6 : 9, c.guest));
    // The account must suit the target, or the input check would answer with 9001 or 9002 and the
    // purpose would not be tested.
    const std::string number =
        c.target == ServiceTarget::Overseas ? "ann@example.com" : "13812345678";
    std::vector<int> out;
    // Counted after the sign-in, so the refusal below is measured as no further request.
    const int before = Sent("/common/create_code");
    service_->SendCode(number, c.type, CodeCallable(out));
    // The refusal comes at once: the callback has already run when SendCode returns, with no
    // Answer in between.
    if (c.action == 9003) {
        EXPECT_EQ(out, std::vector<int>{9003});
        EXPECT_EQ(Sent("/common/create_code"), before);
        return;
    }
    const auto body = LastBody("/common/create_code");
    EXPECT_EQ(body["code_action"], c.action);
    // The category follows the kind of account: 2 with the e-mail address, 1 with the phone
    // number.
    EXPECT_EQ(body["code_category"], c.target == ServiceTarget::Overseas ? 2 : 1);
    ASSERT_TRUE(Answer("/common/create_code", 200, "{}"));
    // Exactly one entry, so the success callback ran once and no failure came with it.
    EXPECT_EQ(out, std::vector<int>{0});
    // Verify refuses BindAccount and DeleteAccount.
    for (SendCodeType refused : {SendCodeType::BindAccount, SendCodeType::DeleteAccount}) {
        // Starts at 0 so that a callback that never runs fails the check below.
        int code = 0;
        // No Answer follows, so 9003 has to arrive before VerifyCode returns.
        service_->VerifyCode(number, "246810", refused,
                             VerifyCodeCallable(nullptr, [&](VerifyCodeSdkErrorPtr e) {
                                 code = e->Code();
                             }));
        EXPECT_EQ(code, 9003);
    }
    // The remaining checks are about e-mail addresses; the phone length check has its own test
    // below.
    if (c.target != ServiceTarget::Overseas)
        return;
    // The checks send nothing: empty, not an e-mail.
    out.clear();
    // Read again because the accepted request above has raised the count since the first reading.
    const int sent = Sent("/common/create_code");
    service_->SendCode("", SendCodeType::VerifyAccount, CodeCallable(out));
    service_->SendCode("not-an-address", SendCodeType::VerifyAccount, CodeCallable(out));
    // In call order: the empty account gives 9000, the text that is no address gives 9001.
    EXPECT_EQ(out, (std::vector<int>{9000, 9001}));
    EXPECT_EQ(Sent("/common/create_code"), sent);
    // 246810 is the code handed to VerifyCode in the loop above.
    EXPECT_EQ(CountAccountLines("246810"), 0) << "the code never reaches a log line";
}

// The first two rows differ only in the guest flag: binding an e-mail asks for action 16 as a
// guest and 15 as a full user. For VerifyAccount and VerifyCurrentAccount the target decides, 10
// or 11 and 21 or 22. The last row casts 9 to reach the refusal.
INSTANTIATE_TEST_SUITE_P(Purposes, PurposeTest, ::testing::Values(PurposeCase{ServiceTarget::Overseas, true, SendCodeType::BindAccount, 16},
             PurposeCase{ServiceTarget::Overseas, false, SendCodeType::BindAccount, 15},
             PurposeCase{ServiceTarget::Mainland, false, SendCodeType::BindAccount, 13},
             PurposeCase{ServiceTarget::Overseas, false, SendCodeType::VerifyAccount, 10},
             PurposeCase{ServiceTarget::Mainland, false, SendCodeType::VerifyAccount, 11},
             PurposeCase{ServiceTarget::Overseas, false, SendCodeType::VerifyCurrentAccount, 21},
             PurposeCase{ServiceTarget::Mainland, false, SendCodeType::VerifyCurrentAccount, 22},
             PurposeCase{ServiceTarget::Mainland, false, SendCodeType::DeleteAccount, 17},
             PurposeCase{ServiceTarget::Overseas, false, static_cast<SendCodeType>(9), 9003}));

// Covers the phone check, a failure sent by the server, and a deletion code asked for without an
// account.
TEST_F(AccountOperationsTest, MainlandPhoneCheckAndServerFailureKeepsTheTraceId) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 9));
    std::vector<int> out;
    // Ten digits, one short of the eleven the check wants, so this fails with 9002 and sends
    // nothing.
    service_->SendCode("1380000000", SendCodeType::VerifyAccount, CodeCallable(out));
    // Eleven letters satisfy the length check, so this request goes out and stays pending; that is
    // why only 9002 is recorded so far.
    service_->SendCode("abcdefghijk", SendCodeType::VerifyAccount, CodeCallable(out));
    EXPECT_EQ(out, (std::vector<int>{9002})) << "11 units pass whatever they are";
    ASSERT_TRUE(Answer("/common/create_code", 400, R"({"code":30001,"message":"bad"})"));
    // The callback gets the code from the answer's body, 30001, and not the HTTP status 400.
    EXPECT_EQ(out, (std::vector<int>{9002, 30001}));
    // Without a number the bound account gets the deletion code.
    auto api = ZeltoAccount::API().CreateDeleteAccountWithCodeFlow();
    // The question mark tells a callback that never ran from one that passed an empty string.
    std::string result = "?";
    api->SendSmsCode([&](const std::string& r, SendCodeSdkErrorPtr) { result = r; });
    const auto body = LastBody("/common/create_code");
    EXPECT_EQ(body["code_action"], 17);
    // The account field is present but empty, since the flow object was given none.
    EXPECT_EQ(body["account"], "");
    ASSERT_TRUE(Answer("/common/create_code", 200, "{}"));
    EXPECT_EQ(result, "success");
}

// Checks the order of a successful deletion, callback first and logout second, and then that a
// failed one leaves the token in place.
TEST_F(AccountOperationsTest, DeletionAnswersWhileSignedInThenLogsOut) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 9));
    auto api = ZeltoAccount::API().CreateDeleteAccountWithCodeFlow();
    std::int64_t deadline = 0;
    bool signedInThen = false;
    ZeltoAccount::API().DeleteAccount(
        api, DeleteAccountCallable(
                 [&](std::int64_t d) {
                     deadline = d;
                     // The token has to be looked at inside the callback: once Answer returns it
                     // is already cleared, and the order could no longer be seen.
                     signedInThen = Manager().CurrentInnerToken != nullptr;
                 },
                 nullptr));
    // The deletion sends its values in the query, so the URL is checked instead of a body. The
    // flow's code was left unset, yet the chk_code parameter must appear.
    const std::string url = LastUrl("/pc/permanently_delete");
    EXPECT_NE(url.find("chk_code="), std::string::npos) << "an empty code is still sent";
    EXPECT_NE(url.find("code_category=1"), std::string::npos);
    ASSERT_TRUE(Answer("/pc/permanently_delete", 200, R"({"deadline":1790000000})"));
    EXPECT_EQ(deadline, 1790000000);
    EXPECT_TRUE(signedInThen);
    // The logout is finished when Answer returns; no further request has to be answered for it.
    EXPECT_EQ(Manager().CurrentInnerToken, nullptr);

    // A failure keeps the session.
    ASSERT_TRUE(SignIn("u-1", 9));
    int code = 0;
    // The success above ended the session, hence the new sign-in before this call. The flow object
    // is used a second time.
    ZeltoAccount::API().DeleteAccount(
        api, DeleteAccountCallable(nullptr, [&](DeleteAccountErrorPtr e) { code = e->Code(); }));
    ASSERT_TRUE(Answer("/pc/permanently_delete", 400, R"({"code":30001,"message":"bad code"})"));
    EXPECT_EQ(code, 30001);
    EXPECT_NE(Manager().CurrentInnerToken, nullptr);
    // The line joins the code and the message of the server's answer, and must be written once
    // only.
    EXPECT_EQ(CountAccountLines("注销申请发起失败 - 30001, bad code"), 1);

    bool revoked = false;
    // Works on the session that the failed deletion left in place.
    ZeltoAccount::API().RevokeDeleteAccount(
        RevokeDeleteAccountCallable([&] { revoked = true; }, nullptr));
    ASSERT_TRUE(Answer("/native/recall_delete", 200, "{}"));
    EXPECT_TRUE(revoked);
}

// category is what the guest signed in with, and stillGuest is the guest flag the reloaded profile
// will report.
struct ReissueCase {
    int category;
    bool stillGuest;
    ServiceTarget target;
    int reissued;  // the login_category sent, 0: none
};

class ReissueTest : public AccountOperationsTest, public ::testing::WithParamInterface<ReissueCase> {};

// The session starts as a guest one. When the profile answer says the user is no longer a guest, a
// token refresh may follow, and the UpdateProfile callback then has to come once after both
// answers.
TEST_P(ReissueTest, UpdateProfileReissuesOnlyAFormerGuestsToken) {
    const ReissueCase& c = GetParam();
    StartSdk(c.target, kConfig);
    ASSERT_TRUE(SignIn("u-1", c.category, true));
    int done = 0;
    service_->UpdateProfile(Core::ResultCallable<>([&] { ++done; }));
    auto profile = LimitStatus(1, "u-1");
    // This flag alone turns the guest into a user; the other profile fields stay as LimitStatus
    // made them.
    profile["guest"] = c.stillGuest;
    ASSERT_TRUE(Answer("/native/profile", 200, profile.dump()));
    if (c.reissued == 0) {
        // Pending gives -1 when no such request is waiting. The callback must then have run on the
        // profile answer alone.
        EXPECT_EQ(Pending("/account/refresh_token"), -1);
        EXPECT_EQ(done, 1);
        return;
    }
    EXPECT_EQ(PendingBody("/account/refresh_token")["login_category"], c.reissued);
    // The answer hands back the current token value, so the refresh succeeds without changing the
    // token text.
    ASSERT_TRUE(Answer("/account/refresh_token", 200,
                       LoginAnswer(Manager().CurrentInnerToken->Value())));
    EXPECT_EQ(done, 1);
}

// Category 5 is reissued as 9 on the mainland and as 6 overseas. Category 11 is not reissued
// although its guest flag drops, and a profile that still says guest stops it for category 5 too.
INSTANTIATE_TEST_SUITE_P(Cases, ReissueTest, ::testing::Values(ReissueCase{5, false, ServiceTarget::Mainland, 9},
                                 ReissueCase{5, false, ServiceTarget::Overseas, 6},
                                 ReissueCase{11, false, ServiceTarget::Mainland, 0},
                                 ReissueCase{5, true, ServiceTarget::Mainland, 0}));

// One session goes through the whole life of a binding: status, phone bind, a second bind in
// parallel, a refused provider and the unbinds. The steps build on each other, and each Answer
// must match the request pending at that point.
TEST_F(AccountOperationsTest, BindingStatusBindsAndUnbinds) {
    StartSdk(ServiceTarget::Mainland, kConfig);
    ASSERT_TRUE(SignIn("u-1", 5, true));
    ASSERT_TRUE(Answer("/account/oauth", 200, R"({"oauth_items":[]})"))
        << "the login success sends the binding status first";
    // A missing answer object.
    std::string failure;
    // The answer text null parses as valid JSON, so the HTTP call succeeds; the missing object
    // must still end in the failure callback.
    AccountBind::Instance().FetchBindInfo(
        BindStatusCallable(nullptr, [&](AccountSdkErrorPtr e) { failure = e->Message(); }));
    ASSERT_TRUE(Answer("/account/oauth", 200, "null"));
    EXPECT_EQ(failure, "BindInfo cannot be null");

    // Phone bind of a guest: bind, refresh with 9, profile reload.
    auto bind = ZeltoAccount::API().CreateBindWithCodeFlow();
    bind->Account = "13812345678";
    bind->Code = "246810";
    // Receives the callback's second argument, which must be true because the session began as a
    // guest one.
    bool guestToUser = false;
    int bound = 0;
    // Counted instead of flagged, so that a second call of the success callback would be noticed.
    ZeltoAccount::API().Bind(bind, BindCallable([&](UserProfileView, bool g) {
                                     ++bound;
                                     guestToUser = g;
                                 },
                                                nullptr));
    int refused = 0;
    // A bind started while another is running is dropped: neither of its callbacks runs, which is
    // why both raise the same counter and it must stay 0. The log line is the only trace.
    ZeltoAccount::API().Bind(bind, BindCallable([&](UserProfileView, bool) { ++refused; },
                                                [&](BindAccountSdkErrorPtr) { ++refused; }));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(CountAccountLines("已有绑定账号正在进行中，请等待完成。"), 1);
    ASSERT_TRUE(Answer("/account/bind_account", 200, "{}"));
    // The accepted bind leads to a token refresh, which asks for category 9 in place of the
    // guest's 5.
    const auto refresh = PendingBody("/account/refresh_token");
    EXPECT_EQ(refresh["login_category"], 9);
    EXPECT_TRUE(refresh.contains("oauth_name")) << "the display name is Ann";
    ASSERT_TRUE(Answer("/account/refresh_token", 200,
                       LoginAnswer(Manager().CurrentInnerToken->Value())));
    // The closing log line is tied to the refresh answer, while the profile request is still
    // pending.
    EXPECT_EQ(CountAccountLines("绑定流程结束"), 1) << "before the reload answers";
    ASSERT_TRUE(Answer("/native/profile", 200, LimitStatus(1, "u-1").dump()));
    EXPECT_EQ(bound, 1);
    EXPECT_TRUE(guestToUser);
    // The flag must be down again here, or the next Bind would be dropped silently instead of
    // failing with -1.
    EXPECT_FALSE(Manager().IsBindInProgress());

    // A provider outside the bind table: refused before any authorisation.
    int code = 0;
    ZeltoAccount::API().Bind(ZeltoAccount::API().CreateBindWithProviderFlow(),
                             BindCallable(nullptr, [&](BindAccountSdkErrorPtr e) { code = e->Code(); }));
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(bridge_.held.empty());

    // Unbind: Unknown, not bound, bound.
    std::vector<std::string> unbind;
    // One callable serves the three unbinds. A failure is stored as code and message run together,
    // for example 9004 followed by its text, so a single comparison covers both and the order.
    auto onUnbind = UnbindCallable([&] { unbind.push_back("ok"); },
                                   [&](AccountSdkErrorPtr e) { unbind.push_back(std::to_string(e->Code()) + e->Message()); });
    ZeltoAccount::API().Unbind(ZeltoAccount::API().CreateUnbindWithProviderFlow(), onUnbind);
    // A single bound entry, category 7 with the id b-7. It matches WeChat, and QQ finds nothing in
    // it.
    const std::string status =
        R"({"oauth_items":[{"id":"b-7","category":7,"bind":true,"nickname":""}]})";
    // A status request is pending at this point for the Unknown provider as well, and is answered
    // before the next unbind starts.
    ASSERT_TRUE(Answer("/account/oauth", 200, status));
    auto qq = ZeltoAccount::API().CreateUnbindWithProviderFlow();
    qq->Provider = AccountProviders::QQ;
    ZeltoAccount::API().Unbind(qq, onUnbind);
    ASSERT_TRUE(Answer("/account/oauth", 200, status));
    // QQ is not in the status, so the operation stops there and no unbind request leaves.
    EXPECT_EQ(Sent("/account/unbind_oauth"), 0);
    auto wechat = ZeltoAccount::API().CreateUnbindWithProviderFlow();
    wechat->Provider = AccountProviders::WeChat;
    ZeltoAccount::API().Unbind(wechat, onUnbind);
    ASSERT_TRUE(Answer("/account/oauth", 200, status));
    // The request names the binding by the id read from the status answer, not by its category.
    EXPECT_EQ(PendingBody("/account/unbind_oauth")["id"], "b-7");
    ASSERT_TRUE(Answer("/account/unbind_oauth", 200, "{}"));
    // A successful unbind goes on to a token refresh and a profile reload, so these are answered
    // too before the results are compared.
    ASSERT_TRUE(Answer("/account/refresh_token", 200,
                       LoginAnswer(Manager().CurrentInnerToken->Value())));
    ASSERT_TRUE(Answer("/native/profile", 200, LimitStatus(1, "u-1").dump()));
    EXPECT_EQ(unbind, (std::vector<std::string>{"-1AccountProviders cannot be Unknown",
                                                "9004未能找到绑定信息", "ok"}));
    // An unbind callable without actions is no crash.
    ZeltoAccount::API().Unbind(wechat, UnbindCallable());
    ASSERT_TRUE(Answer("/account/oauth", 200, status));
}

// Six operations run without a sign-in, and each must fail once, before it returns, through its
// own kind of callable.
TEST_F(AccountOperationsTest, WithoutASessionTheOperationsFail401AndSendNothing) {
    StartSdk(ServiceTarget::Overseas, kConfig);
    // Taken after StartSdk, so requests made during the start do not count.
    const auto before = http_->Exchanges().size();
    std::vector<int> codes;
    Manager().RefreshInnerTokenVerify(
        Core::ResultCallable<>(nullptr, [&](const Core::ServiceError& e) { codes.push_back(e.Code()); }));
    auto bind = ZeltoAccount::API().CreateBindWithCodeFlow();
    bind->Account = "ann@example.com";
    bind->Password = "x";
    ZeltoAccount::API().Bind(bind, BindCallable(nullptr, [&](BindAccountSdkErrorPtr e) { codes.push_back(e->Code()); }));
    auto provider = ZeltoAccount::API().CreateBindWithProviderFlow();
    provider->Provider = AccountProviders::WeChat;
    ZeltoAccount::API().Bind(provider, BindCallable(nullptr, [&](BindAccountSdkErrorPtr e) { codes.push_back(e->Code()); }));
    // No provider is set here, yet 401 is expected and not the -1 seen with a session: the missing
    // session is noticed first.
    ZeltoAccount::API().Unbind(ZeltoAccount::API().CreateUnbindWithProviderFlow(),
                               UnbindCallable(nullptr, [&](AccountSdkErrorPtr e) { codes.push_back(e->Code()); }));
    Manager().UnBindProvider("b-7", Core::ResultCallable<>(nullptr, [&](const Core::ServiceError& e) {
                                 codes.push_back(e.Code());
                             }));
    service_->SendCode("ann@example.com", SendCodeType::BindAccount,
                       SendCodeCallable(nullptr, [&](SendCodeSdkErrorPtr e) { codes.push_back(e->Code()); }));
    // Six entries for six calls, so no callback is missing or doubled.
    EXPECT_EQ(codes, (std::vector<int>(6, 401)));
    EXPECT_EQ(http_->Exchanges().size(), before);
    // A bind that fails this early must not leave the flag up, because later binds would then be
    // dropped.
    EXPECT_FALSE(Manager().IsBindInProgress());
}

// Neither registering nor resetting a password needs a session, so the test never signs in.
TEST_F(AccountOperationsTest, RegisterAndResetObjects) {
    StartSdk(ServiceTarget::Overseas, kConfig);
    auto reg = ZeltoAccount::API().CreateRegisterWithPasswordFlow();
    std::string result = "?";
    int code = 0;
    // Without an account the flow fails at once with an empty result and -1. The error pointer is
    // tested because this callback type serves success too.
    reg->SendSmsCode([&](const std::string& r, SendCodeSdkErrorPtr e) {
        result = r;
        code = e ? e->Code() : 0;
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(code, -1);
    reg->Account = "ann@example.com";
    // A null callback is accepted and the request is still sent.
    reg->SendSmsCode(nullptr);
    EXPECT_EQ(LastBody("/common/create_code")["code_action"], 2);
    EXPECT_EQ(LastBody("/common/create_code")["code_category"], 2);
    bool registered = false;
    ZeltoAccount::API().RegisterAccount(reg, RegisterCallable([&] { registered = true; }, nullptr));
    // The signup answer has the shape of a login answer, token included, and still must not create
    // a session.
    ASSERT_TRUE(Answer("/account/signup", 200, LoginAnswer("header.payload.signature")));
    EXPECT_TRUE(registered);
    EXPECT_EQ(Manager().CurrentInnerToken, nullptr) << "registering does not sign in";

    auto reset = ZeltoAccount::API().CreateRetrieveWithCodeFlow();
    reset->Account = "ann@example.com";
    int failure = 0;
    ZeltoAccount::API().RetrieveAccount(
        reset, RetrieveCallable(nullptr, [&](RetrieveAccountErrorPtr e) { failure = e->Code(); }));
    // An e-mail account gives category 2 here as well.
    EXPECT_EQ(PendingBody("/account/change_password")["code_category"], 2);
    ASSERT_TRUE(Answer("/account/change_password", 400, R"({"code":30001,"message":"bad"})"));
    EXPECT_EQ(failure, 30001);

    std::string other;
    // A null flow object is reported through the failure callback with a message, and the same
    // holds for RetrieveAccount below.
    ZeltoAccount::API().RegisterAccount(nullptr, RegisterCallable(nullptr, [&](RegisterAccountErrorPtr e) { other = e->Message(); }));
    EXPECT_EQ(other, "不支持的注册方式");
    ZeltoAccount::API().RetrieveAccount(nullptr, RetrieveCallable(nullptr, [&](RetrieveAccountErrorPtr e) { other = e->Message(); }));
    EXPECT_EQ(other, "不支持的找回方式");
}

}  // namespace
