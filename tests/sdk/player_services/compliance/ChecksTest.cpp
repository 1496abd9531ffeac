// The full and the view-less check, the after-verification step, login and
// logout, the observers and the facade's small operations.
#include "tests/sdk/player_services/compliance/ComplianceFixture.h"

namespace compliancetest {
namespace {

using Strings = std::vector<std::string>;
const std::string kTimeUpDialog = "ShowComplianceDialog(健康系统提示, 您好，防沉迷时间已到，该账号将退出游戏。请您注意休息。, 退出游戏)";
// The expected entry has the form in which the fixture records wrapper calls: the function name,
// then the arguments in parentheses, separated by commas.
const std::string kNoPlayDialog = std::string("ShowComplianceDialog(健康系统提示, ") + kNoPlayContent + ", 我知道了)";

class ChecksTest : public ComplianceFixture {};

// Sets the full check against the view-less one. For a signed-in player with status 1 or 2 the
// full check reports the result, and for an unverified player it opens the view. The view-less
// check does neither, but still acts on playing time: the no-play dialog, the countdown and the
// poll.
TEST_F(ChecksTest, FullAndViewLessChecksByStatus) {
    const struct Case {
        const char* name;
        bool signedIn;
        // The arguments of Extra are status, adult and remaining seconds. Status 1 is verified and
        // 2 pending; 3, 0 or a missing status count as not verified.
        platform::Json extra;
        bool full;
        Strings observer;
        // Remaining time reaches the observer in 64 bits but the wrapper only as a 32-bit value.
        // So 2^40 is reported as 1099511627776 while the countdown is capped at 2147483647.
        Strings wrapper;
        // The poll runs while something can still change, for a pending check or a minor with time
        // left. It is off for adults and for minors with 0 or -1 seconds.
        bool poll;
        bool view;
    } cases[] = {
        {"not signed in", false, Extra(1, true, 0), true,
         {"result(none; -1 当前未登录账号，无法执行此功能)"}, {}, false, false},
        {"not signed in, view-less", false, Extra(1, false, 60), false,
         {"result(none; -1 当前未登录账号，无法执行此功能)"}, {}, false, false},
        {"pending", true, Extra(2, false, 0), true, {"result(2,minor,0)"}, {}, true, false},
        {"adult", true, Extra(1, true, 0), true, {"result(1,adult,0)"}, {}, false, false},
        {"minor without time", true, Extra(1, false, 0), true, {"result(1,minor,0)", "not-during-game-time"},
         {kNoPlayDialog}, false, false},
        {"verified minor with -1", true, Extra(1, false, -1), true,
         {"result(1,minor,-1)", "not-during-game-time"}, {kNoPlayDialog}, false, false},
        {"minor with 600 s", true, Extra(1, false, 600), true, {"result(1,minor,600)"},
         {"UpdateCountdown4Compliance(600)"}, true, false},
        {"minor with 2^40 s", true, Extra(1, false, std::int64_t(1) << 40), true,
         {"result(1,minor,1099511627776)"}, {"UpdateCountdown4Compliance(2147483647)"}, true, false},
        {"not verified", true, Extra(3, false, 0), true, {}, {}, false, true},
        {"no status member", true, platform::Json{{"adult", true}}, true, {}, {}, false, true},
        {"view-less pending", true, Extra(2, false, 0), false, {}, {}, true, false},
        {"view-less adult", true, Extra(1, true, 0), false, {}, {}, false, false},
        {"view-less minor without time", true, Extra(1, false, 0), false, {"not-during-game-time"}, {}, false,
         false},
        {"view-less minor with 600 s", true, Extra(1, false, 600), false, {}, {"UpdateCountdown4Compliance(600)"},
         true, false},
        {"view-less not verified", true, Extra(0, false, 0), false, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to start over, because the journal and the wrapper calls are compared as
        // complete lists.
        Fresh();
        // Without a sign-in the record is still written to the account, so the refusal comes from
        // the missing login and not from missing data.
        if (c.signedIn)
            SignIn(c.extra);
        else
            *account_->extraData = c.extra;
        if (c.full)
            service_->ExecuteAntiAddiction();
        else
            service_->StartChildProtectionRules();
        P().RunFrames(1);
        EXPECT_EQ(journal_, c.observer);
        EXPECT_EQ(side_->Calls(), c.wrapper);
        EXPECT_EQ(PollRunning(), c.poll);
        EXPECT_EQ(ViewOpen(), c.view);
        EXPECT_EQ(http_->Count(), sentBase_);  // the poll's first query comes after 120 s
        if (!c.signedIn) {
            EXPECT_FALSE(service_->CerModel.has_value());
        }
    }
}

// The second check comes before any frame has run, so opening has to be guarded at once and not
// only when the view appears.
TEST_F(ChecksTest, TheViewOpensOnceAndNamesItself) {
    SignIn(Extra(3, false, 0));
    service_->ExecuteAntiAddiction();
    service_->ExecuteAntiAddiction();
    P().RunFrames(1);
    EXPECT_EQ(P().FindRoots(AntiAddictionService::kViewName).size(), 1u);
    ASSERT_TRUE(service_->_view);
    // The view keeps a pointer back to the service that opened it.
    EXPECT_EQ(service_->_view->RealnameAuthImpl, service_.get());
}

// Checks what follows a successful verification. Only the adult result is reported to the
// observers; pending starts the poll, a minor with time gets countdown and poll, and a minor
// without time gets the dialog.
TEST_F(ChecksTest, AfterVerification) {
    const struct Case {
        const char* name;
        RealnameCerResult model;
        Strings observer;
        Strings wrapper;
        bool poll;
    } cases[] = {
        {"adult", {1, true, 0}, {"result(1,adult,0)"}, {}, false},
        {"pending", {2, false, 0}, {}, {}, true},
        {"minor with time", {1, false, 70}, {}, {"UpdateCountdown4Compliance(70)"}, true},
        {"minor without time", {1, false, 0}, {"not-during-game-time"}, {kNoPlayDialog}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SignIn(Extra(3, false, 0));
        service_->ExecuteAntiAddiction();
        ASSERT_TRUE(ViewOpen());
        // OnSuccessAuth takes its decision from CerModel, so the model has to be stored before the
        // call.
        service_->CerModel = c.model;
        service_->OnSuccessAuth();
        // The loaded flag drops at once, while the view itself lasts until the frame ends, so the
        // two are checked at different moments.
        EXPECT_FALSE(service_->IsLoaded);
        P().RunFrames(1);  // the view goes at the frame's end
        EXPECT_FALSE(ViewOpen());
        EXPECT_EQ(journal_, c.observer);
        EXPECT_EQ(side_->Calls(), c.wrapper);
        EXPECT_EQ(PollRunning(), c.poll);
    }
}

TEST_F(ChecksTest, NoPlayTimeDialogConfirmedOnce) {
    SignIn(Extra(1, false, 0));
    service_->ExecuteAntiAddiction();
    ASSERT_EQ(side_->DialogKeys().size(), 1u);
    EXPECT_TRUE(HasLine("实名认证完成，但已无可游玩时间"));
    EXPECT_TRUE(HasLine(std::string("打开防沉迷提示弹窗, 标题: 健康系统提示, 内容: ") + kNoPlayContent +
                        ", 按钮文案: 我知道了"));
    // The answer is matched to its dialog by key. Posting it twice must leave a single "confirm"
    // in the journal.
    side_->PostOk(side_->DialogKeys()[0]);
    side_->PostOk(side_->DialogKeys()[0]);  // the key is gone: ignored
    P().RunFrames(1);
    EXPECT_EQ(journal_, (Strings{"result(1,minor,0)", "not-during-game-time", "confirm"}));
    EXPECT_TRUE(HasLine("不可游玩弹窗点击回调"));
}

// Login turns the account's extra data into the model, and logout drops the model and stops the
// countdown.
TEST_F(ChecksTest, LoginReadsTheModelAndLogoutResetsAndStops) {
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::Initialize.Identifier);
    const struct Case {
        const char* name;
        platform::Json extra;
        std::optional<RealnameCerResult> model;
        bool error;
    } cases[] = {
        {"all members", Extra(1, false, 70), RealnameCerResult{1, false, 70}, false},
        {"no members keep the defaults", platform::Json::object(), RealnameCerResult{3, false, 0}, false},
        {"remain -1", Extra(1, false, -1), RealnameCerResult{1, false, -1}, false},
        {"a wrong type keeps the old model", platform::Json{{"nppa_status", "1"}}, RealnameCerResult{1, false, -1},
         true},
        {"a fraction keeps the old model", platform::Json{{"remain_time", 1.5}}, RealnameCerResult{1, false, -1},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logs().Clear();
        SignIn(c.extra);
        account_->OnLoginEvent().Raise();
        EXPECT_EQ(service_->CerModel, c.model);
        bool errorLine = false;
        // Any matching line sets the flag, so the check does not depend on what else was logged.
        for (const auto& line : Lines()) errorLine |= line.rfind("登录解析实名模型出错 -> ", 0) == 0;
        EXPECT_EQ(errorLine, c.error);
    }

    // A minor plays: countdown and poll on; logout resets and stops, the poll stays.
    service_->CerModel = RealnameCerResult{1, false, 300};
    service_->ExecuteAntiAddiction();
    ASSERT_TRUE(PollRunning());
    // Calls and lines from starting the countdown are cleared so that the exact comparisons below
    // see only what logout did.
    side_->Clear();
    Logs().Clear();
    account_->OnLogoutEvent().Raise();
    EXPECT_FALSE(service_->CerModel);
    // Stopping uses the same wrapper call as starting, with -1 as the time, and comes after the
    // warning reset.
    EXPECT_EQ(side_->Calls(), (Strings{"ResetWarning4Compliance()", "UpdateCountdown4Compliance(-1)"}));
    EXPECT_EQ(Lines(), (Strings{"重置防沉迷提示状态", "停止防沉迷计时器"}));
    EXPECT_TRUE(PollRunning());
}

// A missing account service is tolerated at initialisation and later looks the same to observers
// as a player who isn't signed in.
TEST_F(ChecksTest, WithoutAnAccountServiceInitializeAddsNothing) {
    Core::ModuleRegister::Service().UnRegister(Core::ServiceIdentifier::AccountService);
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::Initialize.Identifier);
    service_->ExecuteAntiAddiction();
    EXPECT_EQ(journal_, (Strings{"result(none; -1 当前未登录账号，无法执行此功能)"}));
}

// An observer that throws must not keep the others from being called, and one added during a round
// waits for the next.
TEST_F(ChecksTest, ObserversRunOverASnapshotAndAThrowingOneIsLogged) {
    auto thrower = std::make_shared<AntiAddictionObserver>();
    auto late = std::make_shared<AntiAddictionObserver>();
    thrower->OnRealnameCerResultAction = [&](auto, auto) {
        service_->AddObserver(late);  // not called in this round
        throw std::runtime_error("game bug");
    };
    late->OnRealnameCerResultAction = [&](auto, auto) { journal_.push_back("late"); };
    // Emptying the list first puts the throwing observer ahead of the fixture's own. The journal
    // entry then proves that the round went on after the exception.
    service_->RemoveAllObserver();
    service_->AddObserver(thrower);
    service_->AddObserver(observer_);
    service_->AddObserver(observer_);  // no duplicate
    SignIn(Extra(1, true, 0));
    service_->ExecuteAntiAddiction();
    EXPECT_EQ(journal_, (Strings{"result(1,adult,0)"}));
    EXPECT_TRUE(HasLine("合规观察者回调出错 - game bug"));
    journal_.clear();
    // With the thrower gone, the second round reaches the fixture's observer and then the late
    // one, once each and in the order they were added.
    service_->RemoveObserver(thrower);
    service_->ExecuteAntiAddiction();
    EXPECT_EQ(journal_, (Strings{"result(1,adult,0)", "late"}));
}

// The current record is a copy of the model whose RemainTime is replaced by the running countdown.
// With 500 stored it gives -1 before the test sets a countdown, then 432 once the wrapper reports
// that. Without a model the record is null and the player doesn't count as an adult.
TEST_F(ChecksTest, CurrentRecordAndAdultTest) {
    EXPECT_EQ(service_->GetCurrentRealnameCer(), nullptr);
    EXPECT_FALSE(service_->IsAdults());
    service_->CerModel = RealnameCerResult{1, true, 500};
    EXPECT_EQ(service_->GetCurrentRealnameCer()->RemainTime, -1);
    EXPECT_TRUE(service_->IsAdults());
    service_->CerModel = RealnameCerResult{1, false, 500};
    side_->SetCountdown(432);
    EXPECT_EQ(service_->GetCurrentRealnameCer()->RemainTime, 432);
    EXPECT_EQ(service_->CerModel->RemainTime, 500);  // a copy
    EXPECT_FALSE(service_->IsAdults());
}

// Switching accounts tells observers "switch" and nothing else; no result is reported for the
// verification that was broken off.
TEST_F(ChecksTest, SwitchAccountClosesTheViewAndTellsObservers) {
    SignIn(Extra(3, false, 0));
    service_->ExecuteAntiAddiction();
    service_->SwitchOtherAccount();
    P().RunFrames(1);
    EXPECT_FALSE(ViewOpen());
    EXPECT_EQ(journal_, (Strings{"switch"}));
}

TEST_F(ChecksTest, ModuleIdentityAndStartUp) {
    EXPECT_EQ(service_->Identifier(), "quorvel.sdk.internal.compliance.service");
    EXPECT_EQ(service_->Level(), 0);
    EXPECT_STREQ(ZeltoCompliance::Version, "2.6.0");
    // Setup runs on a second instance here. Besides logging, it has to leave a persistent object
    // under the heartbeat's name.
    AntiAddictionService other;
    other.Setup();
    EXPECT_TRUE(HasLine("合规模块初始化成功"));
    auto object = P().Find(AntiAddictionHeartbeat::kObjectName);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->IsPersistent());
}

}  // namespace
}  // namespace compliancetest
