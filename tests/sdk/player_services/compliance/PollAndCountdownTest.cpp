// The 120 s poll on the manual clock and its answers, the countdown's
// warning and time-up actions and the health dialogs, through the
// recording compliance wrapper.
#include "platform/base/Text.h"
#include "tests/sdk/player_services/compliance/ComplianceFixture.h"

namespace compliancetest {
namespace {

using Strings = std::vector<std::string>;

class PollTest : public ComplianceFixture {
protected:
    // The full (or view-less) check of a minor with 600 s: countdown and poll on.
    void StartMinor(bool full = true) {
        SignIn(Extra(1, false, 600));
        if (full)
            service_->ExecuteAntiAddiction();
        else
            service_->StartChildProtectionRules();
        ASSERT_TRUE(PollRunning());
        journal_.clear();
        side_->Clear();
    }
};

TEST_F(PollTest, FirstTickAfter120SecondsThenEvery120) {
    StartMinor();
    P().RunFrame(119900);
    EXPECT_EQ(Sent(kQuery), 0);
    P().RunFrame(100);
    EXPECT_EQ(Sent(kQuery), 1);
    P().RunFrame(119000);
    EXPECT_EQ(Sent(kQuery), 1);
    P().RunFrame(1000);
    EXPECT_EQ(Sent(kQuery), 2);
    // A start while running does nothing: the grid stays.
    service_->ExecuteAntiAddiction();
    P().RunFrame(120000);
    EXPECT_EQ(Sent(kQuery), 3);

    const auto envelope = http_->At(Last(kQuery)).Json();
    EXPECT_EQ(envelope["method"], "POST");
    EXPECT_NE(envelope["url"].get<std::string>().find("/v1/native/query_identity_auth"), std::string::npos);
    EXPECT_EQ(envelope["headers"]["Authorization"], "Bearer tk-user");
    EXPECT_EQ(platform::Json::parse(envelope["body"].get<std::string>()), (platform::Json{{"app_id", "app-42"}}));
}

TEST_F(PollTest, Answers) {
    const struct Case {
        const char* name;
        bool full;
        std::string body;
        Strings observer;
        Strings wrapper;
        bool poll;
        bool view;
        std::optional<RealnameCerResult> model;
    } cases[] = {
        {"pending", true, R"({"nppa_status": 2})", {}, {}, true, false, RealnameCerResult{1, false, 600}},
        {"adult", true, R"({"nppa_status": 1, "adult": true})", {}, {"UpdateCountdown4Compliance(-1)"}, false,
         false, RealnameCerResult{1, true, 0}},
        {"minor", true, R"({"nppa_status": 1, "remain_time": 420})", {}, {"UpdateCountdown4Compliance(420)"}, true,
         false, RealnameCerResult{1, false, 420}},
        {"minor at zero (no test for zero)", true, R"({"nppa_status": 1, "remain_time": 0})", {},
         {"UpdateCountdown4Compliance(0)"}, true, false, RealnameCerResult{1, false, 0}},
        {"not verified, full", true, R"({"nppa_status": 0})", {"retry"}, {"UpdateCountdown4Compliance(-1)"}, false,
         true, std::nullopt},
        {"not verified, view-less", false, R"({"nppa_status": 0})", {"retry"}, {"UpdateCountdown4Compliance(-1)"},
         false, false, std::nullopt},
        {"view-less minor", false, R"({"nppa_status": 1, "remain_time": 30})", {}, {"UpdateCountdown4Compliance(30)"},
         true, false, RealnameCerResult{1, false, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        StartMinor(c.full);
        P().RunFrame(120000);
        ASSERT_EQ(Sent(kQuery), 1);
        AnswerLast(kQuery, 200, c.body);
        EXPECT_EQ(journal_, c.observer);
        EXPECT_EQ(side_->Calls(), c.wrapper);
        EXPECT_EQ(PollRunning(), c.poll);
        EXPECT_EQ(ViewOpen(), c.view);
        EXPECT_EQ(service_->CerModel, c.model);
    }
}

TEST_F(PollTest, AFailureOnlyLogsAndTheLastCheckDecides) {
    StartMinor();
    P().RunFrame(120000);
    AnswerLast(kQuery, 500, R"({"code": 5001, "message": "busy"})");
    EXPECT_TRUE(HasLine("心跳请求失败 - busy"));
    EXPECT_TRUE(PollRunning());
    EXPECT_TRUE(journal_.empty());

    service_->StartChildProtectionRules();  // the view-less handler now
    P().RunFrame(120000);
    ASSERT_EQ(Sent(kQuery), 2);
    AnswerLast(kQuery, 500, R"({"code": 5001, "message": "busy again"})");
    EXPECT_TRUE(HasLine("<API>心跳请求失败 - busy again"));
    EXPECT_TRUE(PollRunning());
}

TEST_F(PollTest, ThePollGoesOnAfterSignOut) {
    StartMinor();
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::Initialize.Identifier);
    account_->OnLogoutEvent().Raise();
    account_->token = nullptr;
    account_->profile = nullptr;
    EXPECT_TRUE(PollRunning());
    P().RunFrame(120000);
    P().RunFrame(120000);
    EXPECT_EQ(Sent(kQuery), 2);
}

class CountdownTest : public PollTest {};

TEST_F(CountdownTest, OneWarningPerStartOrUpdate) {
    StartMinor();
    side_->PostTimeLeft("300");
    side_->PostTimeLeft("60");  // no action left: nothing
    P().RunFrames(1);
    EXPECT_EQ(side_->Calls(),
              (Strings{"ShowComplianceDialog(健康系统提示, 未成年可游玩时间剩余5分钟，请合理安排时间，注意休息～, 我知道了)"}));
    EXPECT_TRUE(HasLine("剩余 300s 游玩时间"));
    EXPECT_TRUE(HasLine("防沉迷计时剩余秒数: 60"));
    // A poll answer updates the countdown and re-arms the warning.
    P().RunFrame(120000);
    AnswerLast(kQuery, 200, R"({"nppa_status": 1, "remain_time": 100})");
    side_->Clear();
    side_->PostTimeLeft(" +60 ");
    P().RunFrames(1);
    EXPECT_EQ(side_->Calls(),
              (Strings{"ShowComplianceDialog(健康系统提示, 未成年可游玩时间剩余1分钟，请合理安排时间，注意休息～, 我知道了)"}));
}

TEST_F(CountdownTest, TimeLeftTextsThatAreNoIntegerWarn) {
    StartMinor();
    for (const char* text : {"1.5", "abc", "", "2147483648", "6 0"}) {
        side_->PostTimeLeft(text);
        P().RunFrames(1);
        EXPECT_TRUE(HasLine(std::string("防沉迷计时剩余秒数转换失败, leftSec: ") + text)) << text;
    }
    EXPECT_TRUE(side_->Calls().empty());
    side_->PostTimeLeft("-2147483648");  // still the action's: a 32-bit integer
    P().RunFrames(1);
    EXPECT_EQ(side_->DialogKeys().size(), 1u);
}

TEST_F(CountdownTest, TimeUpRunsOnce) {
    StartMinor();
    side_->PostTimeUp();
    side_->PostTimeUp();
    P().RunFrames(1);
    EXPECT_EQ(journal_, (Strings{"not-during-game-time"}));
    EXPECT_EQ(side_->Calls(),
              (Strings{"ShowComplianceDialog(健康系统提示, 您好，防沉迷时间已到，该账号将退出游戏。请您注意休息。, 退出游戏)"}));
    EXPECT_FALSE(PollRunning());
    EXPECT_TRUE(HasLine("可游玩时间结束"));
    side_->PostOk(side_->DialogKeys().at(0));
    P().RunFrames(1);
    EXPECT_EQ(journal_, (Strings{"not-during-game-time", "confirm"}));
}

TEST_F(CountdownTest, ViewLessActions) {
    StartMinor(false);
    side_->PostTimeLeft("60");
    side_->PostTimeUp();
    P().RunFrames(1);
    EXPECT_TRUE(HasLine("当前用户剩余 60 秒可游玩时间"));
    EXPECT_EQ(journal_, (Strings{"not-during-game-time"}));
    EXPECT_FALSE(PollRunning());
    EXPECT_TRUE(side_->DialogKeys().empty());
}

TEST_F(CountdownTest, WarningTexts) {
    const struct Case {
        int seconds;
        const char* minutes;
        const char* confirm;
    } cases[] = {{590, "9", "9.833333333333334"}, {600, "10", "10"}, {59, "0", "0.9833333333333333"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Fresh();
        StartMinor();
        side_->PostTimeLeft(std::to_string(c.seconds));
        P().RunFrames(1);
        EXPECT_EQ(side_->Calls(), (Strings{std::string("ShowComplianceDialog(健康系统提示, 未成年可游玩时间剩余") +
                                           c.minutes + "分钟，请合理安排时间，注意休息～, 我知道了)"}));
        side_->PostOk(side_->DialogKeys().at(0));
        P().RunFrames(1);
        EXPECT_TRUE(HasLine(std::string(c.confirm) + " 分钟警告弹窗点击回调"));
    }
}

TEST_F(CountdownTest, DialogsHaveTheirOwnKeys) {
    std::vector<std::string> pressed;
    // As the payment module calls it for its spending-limit notice.
    service_->OpenAlert("健康系统提示", "本月充值已达上限", "我知道了", [&] { pressed.push_back("limit"); });
    service_->OpenAlert("健康系统提示", "second", "我知道了", [&] { pressed.push_back("second"); });
    EXPECT_TRUE(HasLine("打开防沉迷提示弹窗, 标题: 健康系统提示, 内容: 本月充值已达上限, 按钮文案: 我知道了"));
    const auto keys = side_->DialogKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    for (const auto& key : keys) {
        EXPECT_EQ(key.size(), 36u);
        EXPECT_EQ(key, platform::ToLowerAscii(key));
        EXPECT_EQ(key[8], '-');
        EXPECT_EQ(key[23], '-');
    }
    side_->PostOk("not-a-key");
    side_->PostOk(keys[1]);
    side_->PostOk(keys[1]);
    P().RunFrames(1);
    EXPECT_EQ(pressed, (Strings{"second"}));
    side_->PostOk(keys[0]);
    P().RunFrames(1);
    EXPECT_EQ(pressed, (Strings{"second", "limit"}));
}

}  // namespace
}  // namespace compliancetest
