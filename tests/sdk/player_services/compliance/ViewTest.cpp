// The real-name view on the shipped resource: the commit button's state per
// frame, the ID length rule, the lock during a commit, the answers, the
// analytics events and the identity data kept out of logs and analytics.
// Golden images of the view, drawn with the real font at 960x540: empty
// (grey commit button) and locked while a commit runs ("认证中..."). To
// rewrite them after a deliberate change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_compliance --gtest_filter='ViewGolden*'
#include <optional>

#include "platform/ui/Selectable.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/NativeBridge.h"
#include "tests/sdk/player_services/compliance/ComplianceFixture.h"
#include "tests/support/sdk/RecordingAccountBridge.h"
#include "tests/support/ui/Golden.h"

#ifndef QUORVEL_GOLDEN_DIR
#error "QUORVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace compliancetest {
namespace {

using Strings = std::vector<std::string>;
// The log test searches for this exact text, so it must not be part of any fixed message or label.
constexpr const char* kName = "张小明";
// It has 18 characters, the length the view accepts. The length test uses the same digits with 17
// and 19 characters.
constexpr const char* kId = "11010120100307123X";  // a minor's test id

// Opens the real view through the service with a signed-in user, then drives its fields and button
// events directly. The button's state is refreshed per frame, so Type and Commit each run one
// frame before a test looks at the result.
class ViewTest : public ComplianceFixture {
protected:
    void SetUp() override {
        ComplianceFixture::SetUp();
        // Runs once the player exists but before the view does, so a subclass can prepare what the
        // view is drawn on.
        BeforeTheView();
        // Set before the view opens, because the page_show event is the first call the analytics
        // test expects.
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(&bridge_);
        SignIn(Extra(3, false, 0));
        service_->ExecuteAntiAddiction();
        P().RunFrames(1);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // view_. TearDown still runs.
        ASSERT_TRUE(service_->_view);
        view_ = service_->_view.Get();
    }
    void TearDown() override {
        // The pointer is static state and bridge_ dies with this fixture, so it is cleared before
        // it could dangle into the next test.
        Quorvel::Sdk::Account::InnerAnalysis::SetBridge(nullptr);
        ComplianceFixture::TearDown();
    }
    virtual void BeforeTheView() {}
    void Type(const std::string& name, const std::string& id) {
        view_->nameInputField->SetText(name);
        view_->idInputField->SetText(id);
        P().RunFrames(1);
    }
    // Raises the click event itself instead of simulating a pointer press. The request is then
    // pending until AnswerLast delivers an answer.
    void Commit() {
        view_->commitButton->onClick.Invoke();
        P().RunFrames(1);
    }
    platform::ui::Text& ButtonText() { return *view_->commitHandler->buttonText; }
    // The texts of the toasts on screen.
    Strings Toasts() {
        Strings out;
        for (const auto& root : P().FindRoots("ZeltoUIToast"))
            for (auto* text : root->GetComponentsInChildren<platform::ui::Text>(true))
                if (!text->text.empty())
                    out.push_back(text->text);
        return out;
    }
    Strings Analytics() const {
        Strings out;
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        for (const auto& call : bridge_.calls)
            if (call.rfind("ReportAnalysisEvent(", 0) == 0)
                out.push_back(call);
        return out;
    }

    testsupport::RecordingBridge bridge_;
    // Not owned. Tests that close or destroy the view don't use this pointer afterwards.
    SDKUIComplianceView* view_ = nullptr;
};

// Both inputs must be non-empty, but blanks count: two spaces and one space still enable the
// button. Trimming and the length check happen at the commit.
TEST_F(ViewTest, TheCommitButtonFollowsTheRawInputs) {
    const struct Case {
        const char* name;
        const char* id;
        bool interactable;
    } cases[] = {
        {"", "", false}, {kName, "", false}, {"", kId, false}, {"  ", " ", true}, {kName, kId, true},
    };
    const auto grey = *platform::ui::ParseHtmlColor("#AAAAAA");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.id);
        Type(c.name, c.id);
        EXPECT_EQ(view_->commitButton->interactable, c.interactable);
        EXPECT_EQ(ButtonText().color, c.interactable ? platform::ui::Color::White() : grey);
        EXPECT_EQ(ButtonText().text, "提交验证");
    }
}

// The ideographic space enables the button because the raw text is not empty, yet it has no ID
// left once trimmed. The count of sent requests must stay 0 across the whole loop.
TEST_F(ViewTest, WrongLengthsAreNeverSent) {
    for (const std::string id : {"11010120100307123", "11010120100307123X1", "\u3000"}) {
        SCOPED_TRACE(id);
        Type(kName, id);
        Commit();
        EXPECT_EQ(Sent(kFill), 0);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(Toasts().empty());
        EXPECT_EQ(Toasts().back(), "请输入正确的身份证号码");
    }
}

TEST_F(ViewTest, ACommitLocksSendsTrimmedAndAPendingAnswerClosesTheView) {
    // Mixes ASCII blanks with an ideographic space and a no-break space, so trimming only ASCII
    // would leave characters in the body compared below.
    Type(std::string(" ") + kName + "\u3000", std::string("\t ") + kId + " \u00A0");
    Commit();
    ASSERT_EQ(Sent(kFill), 1);
    const auto envelope = http_->At(Last(kFill)).Json();
    EXPECT_EQ(envelope["method"], "POST");
    EXPECT_NE(envelope["url"].get<std::string>().find("/v1/native/fill_identity_auth"),
              std::string::npos);
    EXPECT_EQ(envelope["headers"]["Authorization"], "Bearer tk-user");
    // Compared as text, which also fixes the order of the members.
    EXPECT_EQ(envelope["body"], R"({"id_number":"11010120100307123X","name":"张小明","app_id":"app-42"})");

    // Locked while the request runs.
    EXPECT_TRUE(view_->commitHandler->isLocked);
    EXPECT_EQ(ButtonText().text, "认证中...");
    EXPECT_FALSE(view_->commitButton->interactable);
    EXPECT_FALSE(view_->nameInputField->interactable);
    EXPECT_FALSE(view_->switchButton->Owner().ActiveSelf());
    // Both inputs are still filled, so a per-frame refresh that ignored the lock would enable the
    // button again here.
    P().RunFrames(3);
    EXPECT_FALSE(view_->commitButton->interactable);

    // Status 2 is the pending answer: the view closes and polling starts. The member "extra" must
    // not reach the result_message checked below.
    AnswerLast(kFill, 200, R"({"nppa_status": 2, "adult": false, "remain_time": 0, "extra": "x"})");
    EXPECT_FALSE(ViewOpen());
    EXPECT_TRUE(PollRunning());
    EXPECT_EQ(service_->CerModel, (RealnameCerResult{2, false, 0}));
    EXPECT_TRUE(journal_.empty());
    // The common end of each event: the quote and brace close the JSON, the parenthesis closes the
    // recorded call. The version comes from the constant, so a new version needs no change here.
    const std::string tail = std::string(R"(,"app_id":"","sdk_version":")") + Quorvel::Sdk::Account::kAccountSdkVersion + "\"})";
    EXPECT_EQ(Analytics(),
              (Strings{R"(ReportAnalysisEvent(page_show, {"curr_page":"实名认证")" + tail,
                       R"(ReportAnalysisEvent(button_click, {"curr_page":"实名认证","click_button":"提交验证")" + tail,
                       R"(ReportAnalysisEvent(button_click_res, {"curr_page":"实名认证","click_button":"提交验证","post_data":"","result_code":200,"result_message":"{\"nppa_status\":2,\"adult\":false,\"remain_time\":0}")" +
                           tail}));
}

// Both cases run on the same view, so the second commit works only if the first answer released
// the lock.
TEST_F(ViewTest, AnswersThatKeepTheViewOpen) {
    const struct Case {
        const char* name;
        int status;
        std::string body;
        const char* toast;
    } cases[] = {
        {"not verified", 200, R"({"nppa_status": 3})", "认证失败"},
        {"server error", 400, R"({"code": 20011, "message": "身份信息不匹配"})", "认证失败：[20011] 身份信息不匹配"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(kName, kId);
        Commit();
        AnswerLast(kFill, c.status, c.body);
        EXPECT_TRUE(ViewOpen());
        EXPECT_FALSE(view_->commitHandler->isLocked);
        EXPECT_EQ(ButtonText().text, "提交验证");
        EXPECT_TRUE(view_->commitButton->interactable);
        EXPECT_TRUE(view_->switchButton->Owner().ActiveSelf());
        const auto toasts = Toasts();
        // Compares whole strings, so the longer server message can't pass for the plain failure
        // text, nor the other way round.
        EXPECT_NE(std::find(toasts.begin(), toasts.end(), c.toast), toasts.end());
        EXPECT_FALSE(PollRunning());
    }
    // The last event belongs to the last case. Its result_code is the 20011 from the body, not the
    // HTTP status 400.
    EXPECT_NE(Analytics().back().find(R"("result_code":20011,"result_message":"身份信息不匹配")"), std::string::npos);
}

TEST_F(ViewTest, AViewDestroyedDuringACommitIsLeftAlone) {
    Type(kName, kId);
    Commit();
    P().Destroy(view_->Owner());
    P().RunFrames(1);
    // The answer has no remain_time, and the model below reads it as 0.
    AnswerLast(kFill, 200, R"({"nppa_status": 1, "adult": true})");
    EXPECT_EQ(service_->CerModel, (RealnameCerResult{1, true, 0}));  // the service keeps the answer
    EXPECT_TRUE(journal_.empty());
}

TEST_F(ViewTest, SwitchAccount) {
    view_->switchButton->onClick.Invoke();
    P().RunFrames(1);
    EXPECT_FALSE(ViewOpen());
    EXPECT_EQ(journal_, (Strings{"switch"}));
    EXPECT_NE(Analytics().back().find(R"("click_button":"切换账号")"), std::string::npos);
}

TEST_F(ViewTest, FocusSwapsTheStateObjects) {
    auto& handler = *view_->commitHandler;
    view_->nameInputField->onSelect.Invoke("");
    EXPECT_TRUE(handler.nameInputFieldFocusedState->ActiveSelf());
    EXPECT_FALSE(handler.nameInputFieldNormalState->ActiveSelf());
    view_->nameInputField->onDeselect.Invoke("");
    EXPECT_FALSE(handler.nameInputFieldFocusedState->ActiveSelf());
    EXPECT_TRUE(handler.nameInputFieldNormalState->ActiveSelf());
    view_->idInputField->onSelect.Invoke("");
    EXPECT_TRUE(handler.idInputFieldFocusedState->ActiveSelf());
}

// Searches for the first 14 characters of the ID, so a line that masks only the last four would
// still fail.
TEST_F(ViewTest, IdentityDataStaysOutOfLogsAndAnalytics) {
    Type(kName, kId);
    Commit();
    AnswerLast(kFill, 200, R"({"nppa_status": 1, "adult": false, "remain_time": 70})");
    // Without a sent request the searches below would pass without proving anything.
    ASSERT_EQ(Sent(kFill), 1);
    for (const auto& line : Logs().Texts()) {
        EXPECT_EQ(line.find(kName), std::string::npos) << line;
        EXPECT_EQ(line.find("11010120100307"), std::string::npos) << line;
    }
    for (const auto& call : bridge_.calls) {
        EXPECT_EQ(call.find(kName), std::string::npos) << call;
        EXPECT_EQ(call.find("11010120100307"), std::string::npos) << call;
    }
    EXPECT_EQ(side_->Calls(), (Strings{"UpdateCountdown4Compliance(70)"}));
}

class ViewGolden : public ViewTest {
protected:
    // The view is opened after this call, so the golden screen is already in place when it
    // appears.
    void BeforeTheView() override { screen_.emplace(); }
    void TearDown() override {
        // Released before the base fixture takes down the player, in the reverse order of SetUp.
        screen_.reset();
        ViewTest::TearDown();
    }
    // Optional because the fixture object is constructed before SetUp has created the player.
    std::optional<testsupport::GoldenScreen> screen_;
};

TEST_F(ViewGolden, EmptyViewHasAGreyCommitButton) {
    // Checks the state first, so a wrong state is reported as such and not as a picture
    // difference.
    ASSERT_FALSE(view_->commitButton->interactable);
    testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, "realname_view");
}

TEST_F(ViewGolden, ViewLockedWhileTheCommitRuns) {
    Type("测试用户", "11010119900307123X");
    // No answer is delivered in this test, so the view is still locked when it is rendered.
    Commit();
    ASSERT_TRUE(view_->commitHandler->isLocked);
    ASSERT_EQ(Sent(kFill), 1);
    testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, "realname_view_locked");
}

}  // namespace
}  // namespace compliancetest
