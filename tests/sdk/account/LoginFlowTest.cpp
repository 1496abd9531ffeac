// The login flow engine with the session manager and the facade: the SDK
// started for real on the fake HTTP service (manual clock), the account
// bridge and the window, toasts and indicator recorded.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/OpenUrl.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/TokenVault.h"
#include "sdk/account/ZeltoAccount.h"
#include "tests/sdk/account/JwtText.h"
#include "tests/support/sdk/AccountFlowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;
using Core::ServiceTarget;

// Both lists contain category 5; the entry that sets them apart for the automatic guest login is
// category 11.
const std::string kGuestItemOn =
    R"({"app_auth_item":[{"category":11,"enable":true},{"category":5,"enable":true}],"app_pay_item":[]})";
const std::string kGuestItemOff =
    R"({"app_auth_item":[{"category":5,"enable":true},{"category":6,"enable":true}],"app_pay_item":[]})";

// What the game's callable heard.
struct Answers {
    int successes = 0;
    std::vector<int> failures;
    // The user of the latest success, or "" when it came without a profile.
    std::string userId;
};

// Adds stored tokens, login records and recording callables to the shared fixture. A test plays
// the server itself: it lets the SDK send a request, answers it by path with Answer(), and then
// looks at the next request, the journal or the callable.
class LoginFlowTest : public testsupport::AccountFlowFixture {
protected:
    // A sealed token of `sub` stored as the last run left it.
    void StoreToken(ServiceTarget target, const std::string& sub) {
        // For app "app-42" overseas this gives "app-42-Overseas-InnerToken". The same key is used
        // to seal the token and to store it, and the tests call this before StartSdk.
        const std::string key =
            std::string("app-42-") + (target == ServiceTarget::Overseas ? "Overseas" : "Mainland") +
            "-InnerToken";
        const InnerToken token(accounttest::JwtFor(sub, 5), "r-stored", 7200);
        const auto sealed = TokenVault::Instance().Seal(Core::EncodeJson(token), key);
        ASSERT_TRUE(sealed);
        Core::ZeltoDataStorage::Service()->Set(key, *sealed);
    }
    // A login or API login callable that writes into `answers`.
    template <class C>
    static C Record(const std::shared_ptr<Answers>& answers) {
        // The callables hold the shared pointer by value, so a late answer still has a live object
        // to write to.
        return C(
            [answers](AccessTokenPtr, UserProfileView profile) {
                ++answers->successes;
                answers->userId = profile ? profile->ID : "";
            },
            [answers](auto e) { answers->failures.push_back(e ? e->Code() : 0); });
    }
    static LoginCallable Callable(const std::shared_ptr<Answers>& answers) {
        return Record<LoginCallable>(answers);
    }
    static LoginApiCallable ApiCallable(const std::shared_ptr<Answers>& answers) {
        return Record<LoginApiCallable>(answers);
    }
    // A login record of `uid` (its token's subject) as an earlier login left it.
    void SaveRecord(const std::string& uid, int category, bool guest) {
        auto profile = std::make_shared<UserProfile>();
        profile->ID = uid;
        profile->SetIsGuest(guest);
        // The token's subject and the profile's id are both `uid`, so the record can be found by
        // either.
        Manager().loginRecord.SaveOrUpdateLoginRecord(
            std::make_shared<InnerToken>(accounttest::JwtFor(uid, category), "r-" + uid, 7200), profile);
    }
    // The held authorisation answered with a guest identity.
    void AuthorizeGuest(std::size_t i) {
        // A fatal assertion in a helper ends the helper and not the test, so the caller goes on
        // after a failure here.
        ASSERT_LT(i, bridge_.held.size());
        bridge_.held[i].InvokeSuccess(std::make_shared<ProviderAuthorize>(
            platform::Json{{"guest_id", "g-secret-1"}, {"channel", "pc"}}));
    }
    // Gives the name in the first such line. In a test with several logins it is the flow of the
    // first one.
    std::string FlowStarted() const {
        for (const auto& line : AccountLines())
            if (line.rfind("登录流程开始，当前登录流程为：", 0) == 0)
                return line.substr(std::string("登录流程开始，当前登录流程为：").size());
        return "";
    }
};

// ---- The plain login: which flow, window, quick flag, automatic guest ----

struct PlainCase {
    const char* name;
    ServiceTarget target;
    // A token of "u-7" is put in storage before the SDK starts.
    bool storedToken;
    bool guestItem;
    const char* flow;
    bool window;
    // What AutoGuestEnabled() must return after the login, whichever flow was picked.
    bool autoGuestAfter;
};

// googletest finds this by its name and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainLoginTest : public LoginFlowTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainLoginTest, PicksTheFlow) {
    const PlainCase c = GetParam();
    if (c.storedToken)
        StoreToken(c.target, "u-7");
    StartSdk(c.target, c.guestItem ? kGuestItemOn : kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::Login(Callable(answers));
    EXPECT_EQ(FlowStarted(), c.flow);
    EXPECT_EQ(JournalWith("Open").size(), c.window ? 1u : 0u);
    if (std::string(c.flow) == "AutoGuestFlow") {
        // The guest flow first needs an identity from the bridge, then a guest login on the
        // server; the token flow starts directly at the limit check.
        ASSERT_EQ(bridge_.held.size(), 1u);
        AuthorizeGuest(0);
        EXPECT_TRUE(Answer("/account/login_by_guest", 200, LoginAnswer(accounttest::JwtFor("u-7", 5))));
    }
    // The window flow waits for the player, so there is no request to answer yet.
    if (std::string(c.flow) != "UIFlow") {
        // The flag tells the server that a stored token is being used, hence true for
        // AutoTokenFlow and false after a guest login.
        EXPECT_EQ(PendingBody("/native/verify_limits")["quick_login"],
                  std::string(c.flow) == "AutoTokenFlow");
        Answer("/native/verify_limits", 200, LimitStatus(1, "u-7").dump());
        EXPECT_EQ(answers->successes, 1);
        EXPECT_EQ(answers->userId, "u-7");
    }
    // Read at the end, since the login itself may have switched the setting off.
    EXPECT_EQ(AccountSettings::Instance().AutoGuestEnabled(), c.autoGuestAfter);
}

// A stored token wins over the guest item and opens no window. Without one, the guest flow needs
// the overseas target and the guest item. The setting stays on in the mainland row that opens the
// window and is off in the other four.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainLoginTest,
    ::testing::Values(
        PlainCase{"MainlandNothingStored", ServiceTarget::Mainland, false, true, "UIFlow", true, true},
        PlainCase{"OverseasGuestItem", ServiceTarget::Overseas, false, true, "AutoGuestFlow", false, false},
        PlainCase{"OverseasNoGuestItem", ServiceTarget::Overseas, false, false, "UIFlow", true, false},
        PlainCase{"OverseasStoredToken", ServiceTarget::Overseas, true, true, "AutoTokenFlow", false, false},
        PlainCase{"MainlandStoredToken", ServiceTarget::Mainland, true, false, "AutoTokenFlow", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginFlowTest, ASecondLoginIsRefusedWhileAFlowRunsNotWhileTheConfigurationIsAwaited) {
    StoreToken(ServiceTarget::Overseas, "u-8");
    StartSdk(ServiceTarget::Overseas, "");  // the configuration fetch stays pending
    auto first = std::make_shared<Answers>();
    auto second = std::make_shared<Answers>();
    // Both calls wait for the configuration. The second is accepted and its callable takes the
    // place of the first.
    ZeltoAccount::Login(Callable(first));
    ZeltoAccount::Login(Callable(second));
    EXPECT_EQ(CountAccountLines("已有登录正在进行中"), 0) << "no flow has started yet";
    // Each login asked for the configuration itself, so one answer is not enough; the loop below
    // serves whatever is left.
    Answer("/app/init_info", 200, kGuestItemOff);  // both logins' fetches
    while (Pending("/app/init_info") >= 0) Answer("/app/init_info", 200, kGuestItemOff);
    auto third = std::make_shared<Answers>();
    // Now a flow runs, so this login is turned away with a log line and its callable is dropped.
    ZeltoAccount::Login(Callable(third));
    EXPECT_EQ(CountAccountLines("已有登录正在进行中，请等待完成。"), 1);
    while (Pending("/native/verify_limits") >= 0)
        Answer("/native/verify_limits", 200, LimitStatus(1, "u-8").dump());
    EXPECT_EQ(second->successes, 1) << "the later login replaced the callable";
    EXPECT_EQ(third->successes + third->failures.size(), 0u) << "never answered";
}

// ---- The limit statuses ----

struct StatusCase {
    const char* name;
    // Merged into a status of 1, so a row names just the members that differ from a successful
    // answer.
    platform::OrderedJson patch;
    std::vector<std::string> journal;  // after "Loader show"
    std::vector<int> failures;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class LimitStatusTest : public LoginFlowTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LimitStatusTest, TheAutomaticFlowShowsOrEnds) {
    const StatusCase& c = GetParam();
    StoreToken(ServiceTarget::Overseas, "u-1");
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::Login(Callable(answers));
    // Drops what the start of the flow wrote, so the row lists the effects of the status alone.
    journal_->clear();
    auto status = LimitStatus(1);
    // A merge patch replaces the named members and keeps the others: {"ret_code": 2002,
    // "deadline": -1} changes two members of the answer.
    status.merge_patch(c.patch);
    Answer("/native/verify_limits", 200, status.dump());
    EXPECT_EQ(*journal_, c.journal);
    EXPECT_EQ(answers->failures, c.failures);
    // The flow has ended when the callable was answered either way. A status that opens a page
    // answers nothing and leaves it running.
    EXPECT_EQ(Manager().IsLoginStarted(), c.failures.empty() && answers->successes == 0)
        << "a page keeps the flow running";
}

// Status 1 closes the window; 1000 and 2004 lead to page 401 and 2002 to page 406. The other
// values, 2003 among them, give a toast with the status and the failure -3100. A text from the
// server takes the place of the built-in one, and a deadline of -1 leaves both dates of the
// template empty.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitStatusTest,
    ::testing::Values(
        StatusCase{"Success", platform::OrderedJson::object(), {"Close", "Loader hide"}, {}},
        StatusCase{"Restricted", {{"ret_code", 1000}},
                   {"JumpTo 401 当前账号已被限制登录，请联系客服处理", "Loader hide"}, {}},
        StatusCase{"CoolingOffWithText", {{"ret_code", 2002}, {"ret_message", "冷静期中"}},
                   {"JumpTo 406 冷静期中", "Loader hide"}, {}},
        StatusCase{"CoolingOffTemplate", {{"ret_code", 2002}, {"deadline", -1}},
                   {"JumpTo 406 The account ann@example.com asked for its deletion on ; it is "
                    "deleted on . Cancel the deletion to keep it.",
                    "Loader hide"},
                   {}},
        StatusCase{"BannedForever", {{"ret_code", 2004}, {"unblocked_at", -1}},
                   {"JumpTo 401 Your account is blocked permanently.", "Loader hide"}, {}},
        StatusCase{"RealName", {{"ret_code", 2003}},
                   {"Toast Fail 1 [retCode:2003] 登录失败，未知的处理类型结果", "Loader hide"},
                   {-3100}},
        StatusCase{"Zero", {{"ret_code", 0}},
                   {"Toast Fail 1 [retCode:0] 登录失败，未知的处理类型结果", "Loader hide"}, {-3100}},
        StatusCase{"OutsideTheEnum", {{"ret_code", 5}},
                   {"Toast Fail 1 [retCode:5] 登录失败，未知的处理类型结果", "Loader hide"},
                   {-3100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginFlowTest, TheAnalyticsResultOfAPageCheckIsTheStatusWithoutTokenOrPersonalMembers) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    Engine().VerifyInnerTokenFlow(false);
    Answer("/native/verify_limits", 200, LimitStatus(1000).dump());
    // Keeps the last reported call with a result message, which is the one of the check.
    std::string event;
    for (const auto& call : bridge_.calls)
        if (call.find("result_message") != std::string::npos)
            event = call;
    // The quotes are escaped because the status is itself JSON text inside a string member of the
    // event. The fixed text also pins the member order, with no other member between the listed
    // ones.
    const std::string golden =
        R"({\"ret_code\":1000,\"ret_message\":\"\",\"expires_in\":7200,\"status_message\":\"\",)"
        R"(\"guest\":false,\"delete_flag\":false,\"deadline\":0,\"unblocked_at\":0,)"
        R"(\"mainland\":false,\"nppa_status\":2,\"adult\":true,\"remain_time\":300})";
    EXPECT_NE(event.find(golden), std::string::npos) << event;
    // The address is in the server's status, as the cooling-off template above shows it, and must
    // not reach the event.
    EXPECT_EQ(event.find("ann@example.com"), std::string::npos);
}

TEST_F(LoginFlowTest, AnExpiredTokenReopensTheWindowAndTheSameCallableIsAnsweredLater) {
    StoreToken(ServiceTarget::Overseas, "u-1");
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::Login(Callable(answers));
    // A 401 on the check makes the SDK try the refresh token. When that is refused as well, the
    // sign-in has expired.
    Answer("/native/verify_limits", 401, R"({"code":401,"message":"expired"})");
    Answer("/account/refresh_token", 401, R"({"code":401,"message":"used"})");
    EXPECT_TRUE(answers->failures.empty()) << "the game hears nothing";
    EXPECT_EQ(JournalWith("Toast").back(), "Toast Fail 1 Your sign-in has expired. Please sign in again.");
    EXPECT_EQ(JournalWith("Open").size(), 1u);
    // The flow goes on in the window, so a further login would still be refused.
    EXPECT_TRUE(Manager().IsLoginStarted());
    // A login from a page of that window finishes the flow that began with the stored token, so
    // the first callable hears about "u-2".
    Engine().LoginWithPassword("ann@example.com", "pass-word-1");
    Answer("/account/login_by_password", 200, LoginAnswer(accounttest::JwtFor("u-2", 6)));
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-2").dump());
    EXPECT_EQ(answers->successes, 1);
    EXPECT_EQ(answers->userId, "u-2");
    EXPECT_FALSE(Manager().IsLoginStarted());
}

TEST_F(LoginFlowTest, AnExpiredTokenReachesTheApiCallable) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto api = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    api->Account = "ann@example.com";
    api->Password = "pass-word-1";
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(api, ApiCallable(answers));
    Answer("/account/login_by_password", 200, LoginAnswer(accounttest::JwtFor("u-2", 6)));
    Answer("/native/verify_limits", 401, R"({"code":401,"message":"expired"})");
    Answer("/account/refresh_token", 401, R"({"code":401,"message":"used"})");
    // The API has no window to fall back to, so the same two 401 answers end its login with 401.
    EXPECT_EQ(answers->failures, std::vector<int>{401});
    EXPECT_TRUE(JournalWith("Open").empty());
    EXPECT_FALSE(Manager().IsLoginStarted());
}

// ---- Guests, regenerations, stuck automatic steps ----

TEST_F(LoginFlowTest, AStoredGuestRecordSkipsTheAuthorisation) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    // The record is marked as a guest's; that lets the guest login reuse its token.
    SaveRecord("g-9", 5, true);
    Engine().Authorize(std::make_shared<OptionGuestLogin>());
    EXPECT_TRUE(bridge_.held.empty()) << "no authorisation";
    EXPECT_EQ(Sent("/account/login_by_guest"), 0);
    // The reused token still goes through the limit check, but not as a quick login.
    EXPECT_EQ(PendingBody("/native/verify_limits")["quick_login"], false);
    EXPECT_EQ(Manager().CurrentInnerToken->Sub(), "g-9");
}

TEST_F(LoginFlowTest, GuestInvalidRegeneratesThreeTimesThenFails) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(ZeltoAccount::API().CreateLoginWithGuestFlow(), ApiCallable(answers));
    // Four refusals: the first attempt and one after each of the three new guest ids.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Every new id leads to a new authorisation, so the index moves with the attempt.
        AuthorizeGuest(attempt);
        Answer("/account/login_by_guest", 400, R"({"code":32005,"message":"guest id is invalid"})");
    }
    int regenerations = 0;
    for (const auto& call : bridge_.calls) regenerations += call == "RegenerateGuestId()";
    EXPECT_EQ(regenerations, 3);
    EXPECT_EQ(bridge_.held.size(), 4u);
    // The three earlier refusals were not passed on; the caller hears the last one.
    EXPECT_EQ(answers->failures, std::vector<int>{32005});
    EXPECT_FALSE(Manager().IsLoginStarted());
}

TEST_F(LoginFlowTest, EachStuckAutomaticStepAnswersTheCallableAndFreesTheNextLogin) {
    struct Case {
        const char* name;
        ServiceError authorization;  // code 0: the authorisation succeeds
        int loginStatus;             // the guest login's HTTP status
        int expected;
    };
    // A cancel by the provider, -1001, becomes the SDK's own -101; other authorisation errors and
    // the server's code pass through as they are.
    const std::vector<Case> cases = {
        {"cancelled", ServiceError(-1001, "cancelled"), 0, -101},
        {"authorisation failed", ServiceError(-5, "no identity"), 0, -5},
        {"login failed", ServiceError(0, ""), 500, 500},
    };
    StartSdk(ServiceTarget::Overseas, kGuestItemOn);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto answers = std::make_shared<Answers>();
        // The automatic guest login is chosen once a process: the others
        // run the same step from the engine's automatic entry.
        if (i == 0)
            ZeltoAccount::Login(Callable(answers));
        else {
            // Does by hand the part of Login() that stores the callable, so the engine has someone
            // to answer.
            Manager().SetUserLoginCallable(std::make_shared<LoginCallable>(Callable(answers)));
            Engine().ExecuteAutoFromGuest();
        }
        // The list is not cleared between cases, so case i finds its authorisation at index i.
        ASSERT_EQ(bridge_.held.size(), i + 1) << c.name;
        if (c.authorization.Code() != 0) {
            bridge_.held[i].InvokeFailure(c.authorization);
        } else {
            AuthorizeGuest(i);
            Answer("/account/login_by_guest", c.loginStatus, R"({"code":500,"message":"down"})");
        }
        EXPECT_EQ(answers->failures, std::vector<int>{c.expected}) << c.name;
        // The cases run one after the other, and a flow left running would stand in the way of the
        // next.
        EXPECT_FALSE(Manager().IsLoginStarted()) << c.name;
    }
    // An automatic guest step that gets stuck ends the flow and does not fall back to the window.
    EXPECT_TRUE(JournalWith("Open").empty());
}

TEST_F(LoginFlowTest, ApiProviderCancelIsLoginCancelledAndMainlandBindIsApiFailed) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    auto cancelled = std::make_shared<Answers>();
    auto provider = ZeltoAccount::API().CreateLoginWithProviderFlow();
    provider->Provider = AccountProviders::QQ;
    ZeltoAccount::API().Login(provider, ApiCallable(cancelled));
    bridge_.held.at(0).InvokeFailure(ServiceError(-1001, "cancelled"));
    // The cancel is translated for API logins too, from -1001 to -101.
    EXPECT_EQ(cancelled->failures, std::vector<int>{-101});

    auto bind = std::make_shared<Answers>();
    auto password = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    password->Account = "13800000000";
    password->Password = "pass-word-1";
    ZeltoAccount::API().Login(password, ApiCallable(bind));
    Answer("/account/login_by_password", 200, LoginAnswer(accounttest::JwtFor("u-3", 9), true));
    EXPECT_EQ(bind->failures, std::vector<int>{-3100});
    EXPECT_EQ(CountAccountLines("当前账号需要绑定手机号, 但逻辑暂未实现"), 1);
    // Pending() gives -1 when no such request waits: the login stopped before the limit check.
    EXPECT_EQ(Pending("/native/verify_limits"), -1);
}

TEST_F(LoginFlowTest, AnAnswerWithoutItsObjectFailsTheStep) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    auto api = ZeltoAccount::API().CreateLoginWithCodeFlow();
    api->Account = "ann@example.com";
    api->Code = "246810";
    ZeltoAccount::API().Login(api, ApiCallable(answers));
    // The status is 200 but the body is empty. The step counts as failed with -1 and not as a
    // login without a token.
    Answer("/account/login_by_chk_code", 200, "");
    EXPECT_EQ(answers->failures, std::vector<int>{-1});
    EXPECT_EQ(CountAccountLines("登录失败 - -1, 服务端返回数据为空"), 1);
}

// ---- Cooling-off in the API ----

TEST_F(LoginFlowTest, CoolingOffContinueBreakAndStaleDelegates) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto api = ZeltoAccount::API().CreateLoginWithCodeFlow();
    api->Account = "ann@example.com";
    api->Code = "246810";
    ContinueLoginDelegate keepOn;
    BreakLoginDelegate stop;
    // Keeps both delegates so that the test can call them late and more than once. Each
    // cooling-off login on this object overwrites them.
    api->OnAccountCooldownInterrupt = [&](ContinueLoginDelegate c, BreakLoginDelegate b) {
        keepOn = std::move(c);
        stop = std::move(b);
    };
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(api, ApiCallable(answers));
    Answer("/account/login_by_chk_code", 200, LoginAnswer(accounttest::JwtFor("u-4", 6)));
    // Status 2002 hands the decision to the game: at this point the callable has heard nothing.
    Answer("/native/verify_limits", 200, LimitStatus(2002, "u-4").dump());
    ASSERT_TRUE(keepOn && stop);
    // Continuing asks for the status again, and the new answer of 1 completes the login.
    keepOn();
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-4").dump());
    EXPECT_EQ(answers->successes, 1);
    // The login is finished, so both delegates are spent.
    keepOn();
    stop();
    EXPECT_EQ(Pending("/native/verify_limits"), -1) << "a second continue does nothing";
    EXPECT_TRUE(answers->failures.empty()) << "a stale break does nothing";

    // While someone is signed in, continue only warns; break fails -3101.
    auto second = std::make_shared<Answers>();
    // No logout in between, so "u-4" from the first half is still signed in when this login
    // reaches its cooling-off status.
    ZeltoAccount::API().Login(api, ApiCallable(second));
    Answer("/account/login_by_chk_code", 200, LoginAnswer(accounttest::JwtFor("u-4", 6)));
    Answer("/native/verify_limits", 200, LimitStatus(2002, "u-4").dump());
    // The warning does not use up the pair: the break below still ends this login.
    keepOn();
    EXPECT_EQ(CountAccountLines("当前账号已经登录，无需继续登录流程"), 1);
    EXPECT_EQ(Pending("/native/verify_limits"), -1);
    stop();
    EXPECT_EQ(second->failures, std::vector<int>{-3101});
    // The first break has answered the callable, and a repeated one must not add a second failure.
    stop();
    EXPECT_EQ(second->failures.size(), 1u);
}

TEST_F(LoginFlowTest, CoolingOffWithoutAHandlerFails) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto api = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    api->Account = "ann@example.com";
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(api, ApiCallable(answers));
    Answer("/account/login_by_password", 200, LoginAnswer(accounttest::JwtFor("u-5", 6)));
    Answer("/native/verify_limits", 200, LimitStatus(2002, "u-5").dump());
    // With no one to ask, the result is the same as a break, -3101.
    EXPECT_EQ(answers->failures, std::vector<int>{-3101});
}

// ---- Token login and switch ----

TEST_F(LoginFlowTest, TokenLoginMatchesTheCurrentTokenThenTheRecords) {
    // "u-6" becomes the current token by way of the storage and "u-9" exists as a login record,
    // one for each place the token login searches.
    StoreToken(ServiceTarget::Overseas, "u-6");
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    SaveRecord("u-9", 6, false);
    struct Case {
        std::string sub;
        int expected;  // 0: success
    };
    for (const Case& c : {Case{"u-6", 0}, Case{"u-9", 0}, Case{"u-404", 401}}) {
        auto api = ZeltoAccount::API().CreateLoginWithTokenFlow();
        // The stored token of "u-6" has category 5 and this one has 6, so the texts differ and the
        // match must come from the subject.
        api->Token = accounttest::JwtFor(c.sub, 6);
        auto answers = std::make_shared<Answers>();
        ZeltoAccount::API().Login(api, ApiCallable(answers));
        if (c.expected == 0) {
            // The session has moved to the matched user before the limit check is answered.
            EXPECT_EQ(Manager().CurrentInnerToken->Sub(), c.sub);
            Answer("/native/verify_limits", 200, LimitStatus(1, c.sub).dump());
            EXPECT_EQ(answers->successes, 1) << c.sub;
        } else {
            // An unknown subject fails at once with 401, without an answer from the server.
            EXPECT_EQ(answers->failures, std::vector<int>{401}) << c.sub;
            EXPECT_FALSE(Manager().IsLoginStarted());
        }
    }
}

TEST_F(LoginFlowTest, TheSwitchRefreshesTheTargetAtMostThreeTimes) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    SaveRecord("u-9", 6, false);
    int notifications = 0;
    Core::NotificationObserver watcher;
    // Watches the login notification over the whole test, to show that a switch does not post it.
    Core::NotificationCenter::Default().AddObserver(
        watcher, std::string(AccountManager::kLoginSuccess), [&] { ++notifications; });

    int unknown = 0;
    service_->SwitchAccount("u-404", Core::ResultCallable<AccessTokenPtr>(
                                         nullptr, [&](const ServiceError& e) { unknown = e.Code(); }));
    // There is no record of this user, so the failure comes straight away.
    EXPECT_EQ(unknown, -1);

    std::string switched;
    service_->SwitchAccount("u-9", Core::ResultCallable<AccessTokenPtr>(
                                       [&](const AccessTokenPtr& t) { switched = t->Value; }));
    // The first switch still waits for its limit check, so this one is turned away with a log
    // line.
    service_->SwitchAccount("u-9", Core::ResultCallable<AccessTokenPtr>());
    EXPECT_EQ(CountAccountLines("已有切换账号正在进行中，请等待完成。"), 1);
    // A 401 here leads to a refresh and then to a repeated check.
    Answer("/native/verify_limits", 401, R"({"code":401,"message":"expired"})");
    Answer("/account/refresh_token", 200,
           R"({"access_token":")" + accounttest::JwtFor("u-9", 6) + R"(","refresh_token":"r10","expires_in":7200})");
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-9").dump());
    // The callable gets the game's token from the status answer and not the JWT used for signing
    // in.
    EXPECT_EQ(switched, "game-token");
    EXPECT_EQ(Manager().CurrentUserProfile->ID, "u-9");
    EXPECT_EQ(notifications, 0) << "a switch posts nothing";

    int code = 0;
    service_->SwitchAccount("u-9", Core::ResultCallable<AccessTokenPtr>(
                                       nullptr, [&](const ServiceError& e) { code = e.Code(); }));
    // Three rounds of a refused check followed by a successful refresh use up the limit.
    for (int i = 0; i < 3; ++i) {
        Answer("/native/verify_limits", 401, R"({"code":401,"message":"expired"})");
        Answer("/account/refresh_token", 200,
               R"({"access_token":")" + accounttest::JwtFor("u-9", 6) + R"(","refresh_token":"r","expires_in":7200})");
    }
    // The fourth refusal has no refresh left and becomes the result of the switch.
    Answer("/native/verify_limits", 401, R"({"code":401,"message":"expired"})");
    EXPECT_EQ(code, 401);
    EXPECT_EQ(Pending("/account/refresh_token"), -1);
}

// ---- Pages ----

TEST_F(LoginFlowTest, PageOperations) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::Login(Callable(answers));
    // Removes the opening of the window, so the list below starts with the first page operation.
    journal_->clear();

    Engine().LoginWithPassword("13800000001", "wrong-pass");
    Answer("/account/login_by_password", 400, R"({"code":20001,"message":"账号或密码错误"})");
    // Accepted after the failed password login because a page error leaves the flow running.
    Engine().RegisterAndLogin("13800000001", "pass-word-1", "111");
    Answer("/account/signup", 400, R"({"code":20002,"message":"验证码错误"})");
    Engine().RetrievePassword("13800000001", "pass-word-2", "246810", CodeCategory::Phone);
    Answer("/account/change_password", 200, "{}");
    // Every operation is framed by the indicator, shown before the request and hidden after its
    // toast. The reset signs nobody in: it jumps to page 201 and asks for a new login.
    EXPECT_EQ(*journal_, (std::vector<std::string>{
                             "Loader show", "Toast Fail 1 账号或密码错误", "Loader hide",
                             "Loader show", "Toast Fail 1 验证码错误", "Loader hide",
                             "Loader show", "JumpTo 201 ", "Toast Success 1 密码重置成功，请重新登录",
                             "Loader hide"}));
    EXPECT_EQ(CountAccountLines("内部登录流程失败 - 20001"), 1);
    EXPECT_EQ(CountAccountLines("内部登录流程失败 - 20002"), 0) << "register reports none";

    journal_->clear();
    Engine().CloseUI();
    EXPECT_EQ(*journal_, std::vector<std::string>{"Close"});
    // Closing the window counts as a cancel by the player and answers the waiting callable with
    // -101.
    EXPECT_EQ(answers->failures, std::vector<int>{-101});
    EXPECT_FALSE(Manager().IsLoginStarted());
}

TEST_F(LoginFlowTest, SendingACodeByTargetAndOutcome) {
    struct Case {
        ServiceTarget target;
        int status;
        std::string toast;  // "" none
        SendCodeStatus last;
    };
    const std::vector<Case> cases = {
        {ServiceTarget::Mainland, 200, "", SendCodeStatus::Finished},
        {ServiceTarget::Mainland, 500, "Toast Warning 1 The verification code could not be sent. Please try again later.", SendCodeStatus::Failure},
    };
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    for (const Case& c : cases) {
        journal_->clear();
        std::vector<SendCodeStatus> statuses;
        Engine().SendVerificationCode("13800000001", CodeCategory::Phone, CodeAction::Signup,
                                      [&](SendCodeStatus s) { statuses.push_back(s); });
        // Signup is sent as action 2 and Phone as category 1, along with the app id.
        EXPECT_EQ(PendingBody("/common/create_code"),
                  (platform::Json{{"account", "13800000001"}, {"code_action", 2}, {"code_category", 1},
                                  {"app_id", "app-42"}}));
        Answer("/common/create_code", c.status, c.status == 200 ? "{}" : R"({"code":500,"message":"down"})");
        // The page hears Sending first and then exactly one outcome.
        EXPECT_EQ(statuses, (std::vector<SendCodeStatus>{SendCodeStatus::Sending, c.last}));
        // On the mainland a sent code is silent and a failed one gives a warning toast.
        EXPECT_EQ(JournalWith("Toast"), c.toast.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.toast});
    }
    bool named = false;
    // Both names must stand in the same call, the one that reports the button.
    for (const auto& call : bridge_.calls)
        named |= call.find("验证码登录") != std::string::npos && call.find("发送验证码") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(LoginFlowTest, RevokeThenAFreshCheckAndContactUs) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    Engine().RevokeDeleteAccount();
    Answer("/native/recall_delete", 200, "{}");
    // After the deletion is withdrawn the account is checked afresh, and not as a quick login.
    EXPECT_EQ(PendingBody("/native/verify_limits")["quick_login"], false);
    journal_->clear();
    Engine().OpenContactUs();
    // No customer service module is registered in this test, so the player gets a toast.
    EXPECT_EQ(*journal_, std::vector<std::string>{"Toast Fail 1 未接入客服服务，打开失败"});
}

TEST_F(LoginFlowTest, AgreementAddressesOpenOnlyOverHttp) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    std::vector<std::string> opened;
    // Replaces the opening of a browser, so the address can be looked at.
    platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Engine().OpenTermsOfUse();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(platform::IsWebUrl(opened[0])) << opened[0];
    // The opener refers to the local list, so it must not outlive this test.
    platform::SetUrlOpener({});
}

// ---- Facade ----

TEST_F(LoginFlowTest, TheGuardBeforeTheStartAndTheDispatch) {
    // Before StartSdk the calls that need the SDK throw, even with an empty callable, whereas
    // creating a request object works.
    EXPECT_THROW(ZeltoAccount::Login(LoginCallable()), std::logic_error);
    EXPECT_THROW(ZeltoAccount::Logout(), std::logic_error);
    EXPECT_THROW(ZeltoAccount::OpenWechatMiniGame(ZSDKWeChatExtraConfig()), std::logic_error);
    EXPECT_THROW(ZeltoAccount::API().Login(nullptr, LoginApiCallable()), std::logic_error);
    EXPECT_NO_THROW(ZeltoAccount::API().CreateLoginWithGuestFlow());
    ZeltoAccount::SetDebugLog(false);
    EXPECT_FALSE(ZeltoAccount::DebugLog());
    // The debug switch is static, so it is turned on again for what follows.
    ZeltoAccount::SetDebugLog(true);
    EXPECT_EQ(ZeltoAccount::API().CreateLoginWithProviderFlow()->Provider, AccountProviders::Unknown);
    std::string sendResult = "unset";
    int sendCode = 0;
    // The account is empty, so the answer comes within the call itself and no request is made, as
    // the HTTP count below confirms.
    ZeltoAccount::API().CreateLoginWithCodeFlow()->SendSmsCode(
        [&](const std::string& r, SendCodeSdkErrorPtr e) {
            sendResult = r;
            sendCode = e ? e->Code() : 0;
        });
    EXPECT_EQ(sendResult, "");
    EXPECT_EQ(sendCode, -1);
    EXPECT_EQ(http_->Count(), 0u);

    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    // A class of the game's own that is none of the login kinds the dispatch knows.
    class Other final : public ILoginApiClass {};
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(std::make_shared<Other>(), ApiCallable(answers));
    // After the start a null object is answered with -1 through the callable, where the same call
    // threw before.
    ZeltoAccount::API().Login(nullptr, ApiCallable(answers));
    EXPECT_EQ(answers->failures, (std::vector<int>{-1, -1}));
    EXPECT_NO_THROW(ZeltoAccount::Logout()) << "nothing to sign out";
    EXPECT_STREQ(ZeltoAccount::Version, "2.6.6");
}

TEST_F(LoginFlowTest, SendSmsCodeAsksForTheTargetsCategory) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto api = ZeltoAccount::API().CreateLoginWithCodeFlow();
    std::vector<std::string> results;
    // The account is still empty, so this is answered at once with -1 and an empty result.
    api->SendSmsCode([&](const std::string& r, SendCodeSdkErrorPtr e) {
        results.push_back(r + "/" + (e ? std::to_string(e->Code()) + e->Message() : "null"));
    });
    // Any non-empty text is sent; its form is not checked on this side.
    api->Account = "not-an-email";
    api->SendSmsCode([&](const std::string& r, SendCodeSdkErrorPtr e) {
        results.push_back(r + "/" + (e ? std::to_string(e->Code()) : "null"));
    });
    // A login code is action 1, and the overseas target makes it category 2.
    EXPECT_EQ(PendingBody("/common/create_code"),
              (platform::Json{{"account", "not-an-email"}, {"code_action", 1}, {"code_category", 2},
                              {"app_id", "app-42"}}));
    Answer("/common/create_code", 200, "{}");
    EXPECT_EQ(results, (std::vector<std::string>{"/-1账号不能为空", "success/null"}));
}

TEST_F(LoginFlowTest, NoSecretReachesALogLine) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto api = ZeltoAccount::API().CreateLoginWithPasswordFlow();
    api->Account = "ann@example.com";
    api->Password = "pass-word-secret";
    // An empty callable is allowed; the login runs to its end without one.
    ZeltoAccount::API().Login(api, LoginApiCallable());
    const std::string jwt = accounttest::JwtFor("u-5", 6);
    Answer("/account/login_by_password", 200, LoginAnswer(jwt));
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-5").dump());
    ZeltoAccount::Logout();
    auto code = ZeltoAccount::API().CreateLoginWithCodeFlow();
    code->Account = "ann@example.com";
    code->Code = "913572";
    ZeltoAccount::API().Login(code, LoginApiCallable());
    // The code login ends in a failure, so the error path is searched for secrets as well.
    Answer("/account/login_by_chk_code", 400, R"({"code":20002,"message":"bad code"})");
    ZeltoAccount::API().Login(ZeltoAccount::API().CreateLoginWithGuestFlow(), LoginApiCallable());
    AuthorizeGuest(0);
    for (const auto& line : Logs().Texts()) {
        // One text for each way in or out: the typed password, the sign-in token, the guest id,
        // the game's token and the code.
        for (const std::string& secret : {std::string("pass-word-secret"), jwt, std::string("g-secret-1"),
                                          std::string("game-token"), std::string("913572")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(LoginFlowTest, APendingAgreementUpdateLogsOutFirst) {
    StoreToken(ServiceTarget::Mainland, "u-1");
    // A newer agreement version from the server, stored before the start so that the SDK finds it
    // pending.
    Core::ZeltoDataStorage::Service()->Set("zeltoaccountsdk.agreement.version.remote-app-42", 4);
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    ASSERT_TRUE(AccountAgreementManager::Instance().CheckIsAgreementUpdate());
    int logouts = 0;
    auto subscription = service_->OnLogoutEvent().Add([&] { ++logouts; });
    ZeltoAccount::Login(Callable(std::make_shared<Answers>()));
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(Manager().CurrentInnerToken);
    // With this stored token the plain login would take AutoTokenFlow; the logout has removed it.
    EXPECT_EQ(FlowStarted(), "UIFlow") << "signed out, the window opens";
    // The login has also settled the update, so the next one would not sign out again.
    EXPECT_FALSE(AccountAgreementManager::Instance().CheckIsAgreementUpdate());
}

struct ApiStatusCase {
    int retCode;
    std::vector<int> failures;
};

TEST_F(LoginFlowTest, TheApiStatusTable) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    // Statuses the API knows as a limit, 1000 and the three from 2002 to 2004, give -3101; 0 and 5
    // give -3100. Status 2003 differs from the automatic flow, where it is -3100.
    for (const ApiStatusCase& c :
         {ApiStatusCase{1, {}}, ApiStatusCase{0, {-3100}}, ApiStatusCase{5, {-3100}},
          ApiStatusCase{1000, {-3101}}, ApiStatusCase{2003, {-3101}}, ApiStatusCase{2004, {-3101}},
          ApiStatusCase{2002, {-3101}}}) {
        // The row with status 1 leaves someone signed in, so each round starts with a logout,
        // which is harmless when nobody is.
        ZeltoAccount::Logout();
        auto api = ZeltoAccount::API().CreateLoginWithPasswordFlow();
        api->Account = "ann@example.com";
        auto answers = std::make_shared<Answers>();
        ZeltoAccount::API().Login(api, ApiCallable(answers));
        Answer("/account/login_by_password", 200, LoginAnswer(accounttest::JwtFor("u-5", 6)));
        Answer("/native/verify_limits", 200, LimitStatus(c.retCode, "u-5").dump());
        EXPECT_EQ(answers->failures, c.failures) << c.retCode;
        EXPECT_EQ(answers->successes, c.failures.empty() ? 1 : 0) << c.retCode;
        EXPECT_FALSE(Manager().IsLoginStarted()) << c.retCode;
    }
    EXPECT_TRUE(JournalWith("Toast").empty()) << "API flows show no status toast";
    EXPECT_TRUE(JournalWith("Loader").empty()) << "nor the indicator";
}

TEST_F(LoginFlowTest, TheSwitchRaisesNoLoginEvent) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    SaveRecord("u-9", 6, false);
    (*Manager().ExtraData)["adult"] = false;
    int events = 0;
    auto subscription = service_->OnLoginEvent().Add([&] { ++events; });
    int code = 0;
    service_->SwitchAccount("u-9", Core::ResultCallable<AccessTokenPtr>(
                                       nullptr, [&](const ServiceError& e) { code = e.Code(); }));
    Answer("/native/verify_limits", 200, LimitStatus(1000, "u-9").dump());
    // The switch has a code of its own for this and does not use the login's -3101.
    EXPECT_EQ(code, -1200) << "a status other than 1";
    service_->SwitchAccount("u-9", Core::ResultCallable<AccessTokenPtr>());
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-9").dump());
    EXPECT_EQ(events, 0);
    // The status answer carries "adult" as true, so the false set above shows that the switch
    // leaves the extra data alone.
    EXPECT_EQ((*Manager().ExtraData)["adult"], false) << "kept";
    EXPECT_EQ(Manager().CurrentUserProfile->ID, "u-9");
}

TEST_F(LoginFlowTest, PageLoginsRecordTheTypedAccount) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::Login(Callable(answers));
    Engine().LoginWithCode("ann@example.com", "246810");
    Answer("/account/login_by_chk_code", 200, LoginAnswer(accounttest::JwtFor("u-2", 6)));
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-2").dump());
    EXPECT_EQ(answers->successes, 1);
    // The list holds the account as it was typed, not the user id.
    EXPECT_EQ(Engine().GetAccounts(), std::vector<std::string>{"ann@example.com"});

    ZeltoAccount::Logout();
    ZeltoAccount::Login(Callable(answers));
    Engine().RegisterAndLogin("bob@example.com", "pass-word-1", "246810");
    Answer("/account/signup", 200, LoginAnswer(accounttest::JwtFor("u-3", 6)));
    Answer("/native/verify_limits", 200, LimitStatus(1, "u-3").dump());
    EXPECT_EQ(answers->successes, 2);
    // The newest account comes first.
    EXPECT_EQ(Engine().GetAccounts(), (std::vector<std::string>{"bob@example.com", "ann@example.com"}));
    Engine().DeleteSelectedAccount("ann@example.com");
    EXPECT_EQ(Engine().GetAccounts(), std::vector<std::string>{"bob@example.com"});
}

TEST_F(LoginFlowTest, OverseasCodeToasts) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    for (int status : {200, 500}) {
        journal_->clear();
        // The status callback may be null; the toasts below do not depend on it.
        Engine().SendVerificationCode("ann@example.com", CodeCategory::Email, CodeAction::Login, nullptr);
        Answer("/common/create_code", status, status == 200 ? "{}" : R"({"code":500,"message":"down"})");
        // Overseas a sent code has its own toast, and a failure is a Fail toast, where the
        // mainland shows a Warning.
        EXPECT_EQ(JournalWith("Toast"),
                  std::vector<std::string>{status == 200
                                               ? "Toast Success 1 The verification code was sent."
                                               : "Toast Fail 1 The verification code could not be sent. Please try again later."});
    }
    // The recorded calls are not cleared between the rounds, so the two results add up here.
    int results = 0;
    for (const auto& call : bridge_.calls)
        results += call.find("\"result_code\":200") != std::string::npos ||
                   call.find("\"result_code\":500") != std::string::npos;
    EXPECT_EQ(results, 2) << "both outcomes reported";
}

TEST_F(LoginFlowTest, CarrierRefusalsAreSilentOnceSinceTheWindowOpened) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    int closes = 0;
    Core::NotificationObserver watcher;
    Core::NotificationCenter::Default().AddObserver(watcher, std::string("MoblieCarrier_CloseLoginPage"),
                                                    [&] { ++closes; });
    // The carrier refuses by a successful call with a result code other than "600000", so the
    // engine has to look into the result.
    auto refuse = [&] {
        Engine().LoginWithProviderOptions(std::make_shared<OptionMoblieCarrierLogin>(), true);
        MoblieCarrierAuthResult result;
        result.ResultCode = "600008";
        result.ResultMsg = "no network";
        bridge_.carrierHeld.back().InvokeSuccess(result);
    };
    // The first refusal after the window opened gives no toast, the second does.
    refuse();
    EXPECT_TRUE(JournalWith("Toast").empty());
    refuse();
    EXPECT_EQ(JournalWith("Toast"),
              std::vector<std::string>{"Toast Fail 1 当前一键登录不可用，请使用其他登录方式"});
    // Closing the window resets this allowance.
    Engine().CloseUI();
    journal_->clear();
    refuse();
    EXPECT_TRUE(JournalWith("Toast").empty()) << "silent again after CloseUI";
    // The login page of the carrier is closed on each of the three refusals, silent or not.
    EXPECT_EQ(closes, 3);

    Engine().LoginWithProviderOptions(std::make_shared<OptionMoblieCarrierLogin>(), false);
    // A failure of the call itself is a different case from a refusal and is shown with its code.
    bridge_.carrierHeld.back().InvokeFailure(ServiceError(-7, "sdk down"));
    EXPECT_EQ(JournalWith("Toast").back(), "Toast Fail 1 [-7] sdk down");
    Engine().LoginWithProviderOptions(std::make_shared<OptionMoblieCarrierLogin>(), true);
    MoblieCarrierAuthResult ok;
    ok.ResultCode = "600000";
    bridge_.carrierHeld.back().InvokeSuccess(ok);
    EXPECT_EQ(bridge_.calls.back(), "Authorize(MoblieCarrier)") << "then the authorisation";
}

TEST_F(LoginFlowTest, AnAgreementAddressOtherThanHttpOpensTheDefaultPage) {
    // Stored before the start, in the place of an address the server would have sent.
    Core::ZeltoDataStorage::Service()->Set("zeltoaccountsdk.agreement.u.url-app-42",
                                           std::string("javascript:alert(1)"));
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    std::vector<std::string> opened;
    platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Engine().OpenTermsOfUse();
    platform::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    // The unusable address is not handed to the opener; the built-in one takes its place, with one
    // log line.
    EXPECT_EQ(opened[0], AgreementPageSettings::Get().TermsOfUseURL);
    EXPECT_EQ(CountAccountLines("协议页面地址不是 http(s) 地址"), 1);
}

TEST_F(LoginFlowTest, ContactUsWithTheCustomerServiceModule) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    class CustomerModule final : public Core::IZeltoModule {
    public:
        // The engine recognises the module by this identifier alone; the rest of the class does
        // nothing.
        std::string Identifier() const override { return "SDK.ZeltoCustomerService"; }
        int Level() const override { return 1; }
        void Setup() override {}
    };
    Core::ModuleRegister::Service().Register(std::make_shared<CustomerModule>());
    int posts = 0;
    Core::NotificationObserver watcher;
    Core::NotificationCenter::Default().AddObserver(watcher, std::string("SDK.OpenContactUs.Message"),
                                                    [&] { ++posts; });
    journal_->clear();
    Engine().OpenContactUs();
    // With the module registered the request goes out as one notification, and the toast of the
    // case without it does not appear.
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(journal_->empty());
}

TEST_F(LoginFlowTest, TheTicketRequestReachesTheScanTicketStep) {
    StartSdk(ServiceTarget::Mainland, kGuestItemOff);
    PostTicketRequest(platform::Json{{"name", "wechat"}, {"appid", "wx-1"}});
    // Pending() gives an index, so 0 or more means that the request is waiting.
    EXPECT_GE(Pending("/account/wechat_scan_ticket"), 0);
}

TEST_F(LoginFlowTest, ABanWithAnEndShowsItsDate) {
    StoreToken(ServiceTarget::Overseas, "u-1");
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    ZeltoAccount::Login(Callable(std::make_shared<Answers>()));
    auto status = LimitStatus(2004);
    status["unblocked_at"] = 1893456000;
    Answer("/native/verify_limits", 200, status.dump());
    UserProfile banned;
    // The expected date comes from the profile's own formatting, so the test does not fix a date
    // text itself.
    banned.UnblockedAt = 1893456000;
    EXPECT_EQ(JournalWith("JumpTo"),
              std::vector<std::string>{"JumpTo 401 Your account is blocked until " + banned.BanDate() + "."});
    EXPECT_TRUE(Manager().IsLoginStarted()) << "the limit page ends the flow when it closes";
    Engine().CloseUI();
    EXPECT_FALSE(Manager().IsLoginStarted());
}

TEST_F(LoginFlowTest, TheRetryAfterGuestInvalidCarriesNoRequestObject) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    auto provider = ZeltoAccount::API().CreateLoginWithProviderFlow();
    provider->Provider = AccountProviders::QQ;
    int interrupts = 0;
    provider->OnAccountCooldownInterrupt = [&](ContinueLoginDelegate, BreakLoginDelegate) { ++interrupts; };
    auto answers = std::make_shared<Answers>();
    ZeltoAccount::API().Login(provider, ApiCallable(answers));
    auto qq = [&](std::size_t i) {
        // Answers the i-th provider authorisation with an access token.
        bridge_.held.at(i).InvokeSuccess(
            std::make_shared<ProviderAuthorize>(platform::Json{{"accessToken", "qq-secret"}}));
    };
    qq(0);
    // The code 32005 starts a new attempt for other providers too, not just for guests.
    Answer("/account/login_by_qq", 400, R"({"code":32005,"message":"guest id is invalid"})");
    qq(1);
    Answer("/account/login_by_qq", 200, LoginAnswer(accounttest::JwtFor("u-8", 8)));
    // The handler was set on the first attempt's object, which the second attempt no longer has.
    // The cooling-off status then ends as it does without a handler.
    Answer("/native/verify_limits", 200, LimitStatus(2002, "u-8").dump());
    EXPECT_EQ(interrupts, 0) << "the repeated attempt has no object to ask";
    EXPECT_EQ(answers->failures, std::vector<int>{-3101});
}

TEST_F(LoginFlowTest, AGamesDerivedClassRunsAsItsBase) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    // The dispatch must accept a class derived from one of the login kinds and treat it as that
    // kind.
    struct MyCodeLogin final : ApiLoginWithCode {};
    auto api = std::make_shared<MyCodeLogin>();
    api->Account = "ann@example.com";
    api->Code = "246810";
    ZeltoAccount::API().Login(api, LoginApiCallable());
    EXPECT_EQ(FlowStarted(), "ApiCodeFlow");
    EXPECT_EQ(CountAccountLines("使用验证码登录，账号：ann@example.com"), 1);
}

TEST_F(LoginFlowTest, EveryFamilyRegeneratesAtMostThreeTimes) {
    StartSdk(ServiceTarget::Overseas, kGuestItemOff);
    // The API family has its own test above; here the automatic flow and the page run the same
    // four refusals.
    for (const bool automatic : {true, false}) {
        // Empties the recorded lists so that the indices and counts start from 0 in each round.
        bridge_.held.clear();
        bridge_.calls.clear();
        journal_->clear();
        auto answers = std::make_shared<Answers>();
        Manager().SetUserLoginCallable(std::make_shared<LoginCallable>(Callable(answers)));
        if (automatic) {
            Engine().ExecuteAutoFromGuest();
        } else {
            // Starts the window's flow without a click, so that the guest login below runs as a
            // page operation.
            Engine().ExecuteFromUI(false);
            Engine().LoginWithProviderOptions(std::make_shared<OptionGuestLogin>(), true);
        }
        for (std::size_t attempt = 0; attempt < 4; ++attempt) {
            AuthorizeGuest(attempt);
            Answer("/account/login_by_guest", 400, R"({"code":32005,"message":"guest id is invalid"})");
        }
        int regenerations = 0;
        for (const auto& call : bridge_.calls) regenerations += call == "RegenerateGuestId()";
        EXPECT_EQ(regenerations, 3) << automatic;
        // The three repeated attempts are silent, and one toast comes with the final refusal.
        EXPECT_EQ(JournalWith("Toast"), std::vector<std::string>{"Toast Fail 1 guest id is invalid"});
        // The automatic flow ends; the page's window stays open for another try.
        EXPECT_EQ(answers->failures, automatic ? std::vector<int>{32005} : std::vector<int>{});
        EXPECT_EQ(Manager().IsLoginStarted(), !automatic);
    }
}

}  // namespace
