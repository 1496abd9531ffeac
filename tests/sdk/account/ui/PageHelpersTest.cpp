// The send-code countdown, the typed-account history, the input add-ons and
// the limit, cooling-off and identity pages, in the shipped window.
#include <gtest/gtest.h>

#include "sdk/account/ui/InputHelpers.h"
#include "sdk/account/ui/LimitPages.h"
#include "sdk/account/ui/QVInputRecordScrollView.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using testing::_;
using testing::Return;

class PageHelpersTest : public accounttest::LoginWindowFixture {
protected:
    static constexpr const char* kSend = "PwdView/CodeRow/Send";
    // Looks the component up on each call. The reference is good only while the window is open, so
    // it must not be used after Close.
    QVSmsCodeButtonTimerHandler& Countdown() { return *Object(kSend)->GetComponent<QVSmsCodeButtonTimerHandler>(); }
    std::string Label(const std::string& path = kSend) {
        return Object(path + "/Label")->GetComponent<platform::ui::Text>()->text;
    }
    // Opens the code page with a countdown that woke.
    void OpenCodePage() { OpenOn(LoginUIPage::CodeLoginPage()); }
    // Seconds of real time, one frame each.
    void Seconds(int n) {
        // One frame of 1000 ms per second gives one tick per second, so a label can be named
        // exactly after n frames.
        for (int i = 0; i < n; ++i) P().RunFrame(1000);
    }
    // A click on a button of the row at `index` of the history list (rows
    // share their name: by the button's point).
    bool ClickRow(std::size_t index, const std::string& button) {
        // Gives false for a row that does not exist, for a button without a point on screen, and
        // for a click that hits nothing. Callers assert the result, so a click that missed cannot
        // pass for one without effect.
        const auto& rows = Object("PwdView/RecordList/Content")->Children();
        if (index >= rows.size())
            return false;
        const auto point = platform::ui::UiDriver::CenterOf(*rows[index]->Find(button));
        return point && platform::ui::UiDriver::ClickAt(*point) != nullptr;
    }
    std::string TextOf(const std::string& path) { return Object(path)->GetComponent<platform::ui::Text>()->text; }
};

TEST_F(PageHelpersTest, TheCountdownShowsSixtyToOneThenTheLabelBeforeTheRequest) {
    OpenCodePage();
    auto& c = Countdown();
    // Read first, because the sending status replaces the label and the countdown has to put this
    // text back.
    const std::string before = Label();
    c.SendingStatus();
    EXPECT_EQ(Label(), Text(QVSmsCodeButtonTimerHandler::kSendingKey));
    c.StartTimer();
    EXPECT_EQ(Label(), "60s");
    Seconds(1);
    EXPECT_EQ(Label(), "59s");
    // With the second before, 59 of the 60 are over, so the label is at its last number. The next
    // tick restores the label and the button at once; "0s" is never shown.
    Seconds(58);
    EXPECT_EQ(Label(), "1s");
    EXPECT_FALSE(Object(kSend)->GetComponent<platform::ui::Button>()->interactable);
    Seconds(1);
    EXPECT_EQ(Label(), before);
    EXPECT_TRUE(Object(kSend)->GetComponent<platform::ui::Button>()->interactable);
    Seconds(3);
    EXPECT_EQ(Label(), before) << "idle after the end";
}

TEST_F(PageHelpersTest, ResetAtAnyMomentRestoresAtOnceAndTheNextRunStartsAtSixty) {
    OpenCodePage();
    auto& c = Countdown();
    const std::string before = Label();
    // Right after the start, after one tick and halfway. With 0 no frame runs at all, so the reset
    // has to work before the first tick.
    for (int at : {0, 1, 30}) {
        SCOPED_TRACE(at);
        c.SendingStatus();
        c.StartTimer();
        Seconds(at);
        c.ResetTimer();
        EXPECT_EQ(Label(), before);
        EXPECT_EQ(c.Seconds(), 60);
        // A countdown that was still running would overwrite the label within these two seconds.
        Seconds(2);
        EXPECT_EQ(Label(), before);
    }
}

TEST_F(PageHelpersTest, FocusLossIsCaughtUpOnlyWhileCounting) {
    OpenCodePage();
    auto& c = Countdown();
    const std::string before = Label();
    // Idle: nothing.
    P().SendFocus(false);
    // Moves the clock without running a frame, which is how time passes while the application is
    // in the background: no tick happens, and only the return of the focus can make up for it.
    P().Manual()->Advance(15700);
    P().SendFocus(true);
    EXPECT_EQ(c.Seconds(), 60);
    EXPECT_EQ(Label(), before);

    const struct {
        // Each case leaves with 40 s to go. The time away is taken off and the rest rounded down:
        // 15.7 s leave 24.3, so 24, and 0.999 s leave 39.001, so 39. At 40 s and beyond nothing is
        // left, and the countdown ends on return.
        std::int64_t awayMs;
        int left;  // 0: the countdown ended
    } cases[] = {{15700, 24}, {40000, 0}, {55000, 0}, {999, 39}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.awayMs);
        c.StartTimer();
        Seconds(20);
        ASSERT_EQ(c.Seconds(), 40);
        P().SendFocus(false);
        P().Manual()->Advance(k.awayMs);
        P().SendFocus(true);
        if (k.left == 0) {
            EXPECT_EQ(Label(), before);
            EXPECT_EQ(c.Seconds(), 60);
        } else {
            EXPECT_EQ(c.Seconds(), k.left);
            EXPECT_EQ(Label(), "40s") << "the label changes at the next tick";
        }
        c.ResetTimer();
    }
}

TEST_F(PageHelpersTest, TheCountdownGoesOnWhileItsPageIsHiddenAndEndsWithTheWindow) {
    OpenCodePage();
    Countdown().StartTimer();
    // Another page hides the button, but the ticks must go on: five seconds later the label has
    // moved from 60 to 55.
    OpenOn(LoginUIPage::RegisterPage());
    Seconds(5);
    EXPECT_EQ(Label(), "55s");
    ui_.Close();
    Frames(1);
    // More than the 55 s that were left, so the countdown would have passed its end in this time.
    Seconds(70);  // no tick reaches the destroyed countdown
    EXPECT_TRUE(P().FindRoots(LoginUI::kObjectName).empty());
}

TEST_F(PageHelpersTest, TheStartStepFillsTheNewestAccountOrHidesTheHistoryButtons) {
    EXPECT_CALL(handler_, GetAccounts()).WillRepeatedly(Return(std::vector<std::string>{"new@example.com", "old@example.com"}));
    // The page is given an address of its own, but the history is not empty, so its first entry
    // takes the field instead.
    OpenOn(LoginUIPage::PwdLoginPage("never@example.com"));
    EXPECT_EQ(Field("PwdView/Email").GetText(), "new@example.com");
    EXPECT_TRUE(Visible("PwdView/Email/Record"));
    ui_.Close();
    Frames(1);

    EXPECT_CALL(handler_, GetAccounts()).WillRepeatedly(Return(std::vector<std::string>{}));
    OpenOn(LoginUIPage::PwdLoginPage(""));
    EXPECT_EQ(Field("PwdView/Email").GetText(), "");
    EXPECT_FALSE(Visible("PwdView/Email/Record"));
}

TEST_F(PageHelpersTest, HistorySelectRemoveAndShowTwice) {
    std::vector<std::string> stored = {"a@example.com", "b@example.com"};
    // Answers from the current list on each call, and the delete action below changes that list,
    // so the page sees its own removals as it would with a real store.
    EXPECT_CALL(handler_, GetAccounts()).WillRepeatedly([&] { return stored; });
    EXPECT_CALL(handler_, DeleteSelectedAccount(_)).WillRepeatedly([&](const std::string& a) {
        std::erase(stored, a);
    });
    OpenOn(LoginUIPage::PwdLoginPage(""));
    auto& list = *Object("PwdView/RecordList")->GetComponent<QVInputRecordScrollView>();
    const auto rows = [&] {
        std::vector<std::string> out;
        // Leaves out rows that are destroyed or inactive, so the result is what the list still
        // offers.
        for (auto* row : Object("PwdView/RecordList/Content")->Children())
            if (!row->IsDestroyed() && row->ActiveSelf())
                out.push_back(row->GetComponentInChildren<SDKUIRecordItem>(true)->titleLabel->text);
        return out;
    };

    Click("PwdView/Email/Record");
    EXPECT_TRUE(Visible("PwdView/RecordList"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"a@example.com", "b@example.com"}));
    list.Show();
    // Two accounts shown twice make four rows, as Show does not clear the earlier ones. Hide is
    // what empties the list, which the next check confirms.
    EXPECT_EQ(list.RowCount(), 4u) << "Show appends";
    list.Hide();
    Frames(1);
    EXPECT_TRUE(rows().empty());

    // Select the second row: the field takes it and the list closes.
    Click("PwdView/Email/Record");
    ASSERT_TRUE(ClickRow(1, "Select"));
    Frames(1);
    EXPECT_EQ(Field("PwdView/Email").GetText(), "b@example.com");
    EXPECT_FALSE(Visible("PwdView/RecordList"));

    // A click on the list outside the rows hides it.
    Click("PwdView/Email/Record");
    // The centre of the list may lie on a row, so the point is moved down to hit the list itself.
    auto below = *platform::ui::UiDriver::CenterOf(*Object("PwdView/RecordList"));
    below.y -= 100;  // under the two rows, inside the list
    ASSERT_TRUE(platform::ui::UiDriver::ClickAt(below));
    Frames(1);
    EXPECT_FALSE(Visible("PwdView/RecordList"));

    // Remove one, then the last: handler calls, list hidden, field emptied, buttons hidden.
    Click("PwdView/Email/Record");
    ASSERT_TRUE(ClickRow(0, "Remove"));
    Frames(1);
    EXPECT_EQ(stored, std::vector<std::string>{"b@example.com"});
    EXPECT_TRUE(Visible("PwdView/RecordList"));
    EXPECT_EQ(rows(), std::vector<std::string>{"b@example.com"});
    ASSERT_TRUE(ClickRow(0, "Remove"));
    Frames(1);
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(Visible("PwdView/RecordList"));
    EXPECT_EQ(Field("PwdView/Email").GetText(), "");
    EXPECT_FALSE(Visible("PwdView/Email/Record"));
}

TEST_F(PageHelpersTest, ClearButtonEyeButtonsAndMirroredFields) {
    OpenOn(LoginUIPage::PwdLoginPage(""));
    EXPECT_FALSE(Visible("PwdView/Email/Clear"));
    Type("PwdView/Email", "x");
    EXPECT_TRUE(Visible("PwdView/Email/Clear"));
    Click("PwdView/Email/Clear");
    EXPECT_EQ(Field("PwdView/Email").GetText(), "");
    EXPECT_FALSE(Visible("PwdView/Email/Clear"));

    // A Password field starts with the closed eye.
    auto& password = Field("PwdView/PwdRow/Password");
    EXPECT_TRUE(Visible("PwdView/PwdRow/Password/CloseEye"));
    EXPECT_FALSE(Visible("PwdView/PwdRow/Password/OpenEye"));
    // Three characters make the masking visible: the display shows three stars, while opening the
    // eye shows the text itself.
    Type("PwdView/PwdRow/Password", "abc");
    EXPECT_EQ(password.DisplayText(), "***");
    Click("PwdView/PwdRow/Password/CloseEye");
    EXPECT_EQ(password.DisplayText(), "abc");
    EXPECT_TRUE(Visible("PwdView/PwdRow/Password/OpenEye"));
    Click("PwdView/PwdRow/Password/OpenEye");
    EXPECT_EQ(password.DisplayText(), "***");

    // Mirrored fields, and every listener of them goes with the mirror.
    auto root = P().CreateObject("Mirror");
    auto& a = P().CreateObject("A", root.get())->AddComponent<platform::ui::InputField>();
    auto& b = P().CreateObject("B", root.get())->AddComponent<platform::ui::InputField>();
    int changes = 0;
    a.onValueChanged.AddListener([&](const std::string&) { ++changes; });
    auto mirrorObject = P().CreateObject("Sync", root.get());
    // Inactive while it is set up, so the component finds both fields in place when it starts with
    // the activation.
    mirrorObject->SetActive(false);
    auto& mirror = mirrorObject->AddComponent<QVInputFieldSyncValueChangeHandler>();
    mirror.inputFields = {&a, &b};
    mirrorObject->SetActive(true);
    b.SetText("same");
    EXPECT_EQ(a.GetText(), "same");
    // Exactly one change on the mirrored field: the copy is not sent back and forth between the
    // two.
    EXPECT_EQ(changes, 1);
    P().Destroy(*mirrorObject);
    Frames(1);
    // The test's own counting listener is gone too, so destroying the mirror clears the fields'
    // listeners altogether.
    EXPECT_EQ(a.onValueChanged.ListenerCount(), 0u);
    EXPECT_EQ(b.onValueChanged.ListenerCount(), 0u);
}

TEST_F(PageHelpersTest, TheLimitPageShowsTheReasonOfEachShowing) {
    OpenOn(LoginUIPage::LoginLimitPage(""));
    // The first showing has no reason to display, so this is the text that comes with the
    // resource.
    const std::string resourceText = TextOf("LimitView/Content");
    EXPECT_FALSE(resourceText.empty());
    // The selection page in between makes each limit page a new showing, so its text is set again
    // and not just left standing.
    OpenOn(LoginUIPage::SelectPage());
    OpenOn(LoginUIPage::LoginLimitPage("first account: banned until May"));
    EXPECT_EQ(TextOf("LimitView/Content"), "first account: banned until May");
    OpenOn(LoginUIPage::SelectPage());
    OpenOn(LoginUIPage::LoginLimitPage("second account: restricted"));
    EXPECT_EQ(TextOf("LimitView/Content"), "second account: restricted");
    OpenOn(LoginUIPage::SelectPage());
    OpenOn(LoginUIPage::LoginLimitPage(""));
    EXPECT_EQ(TextOf("LimitView/Content"), "second account: restricted") << "an empty text changes nothing";

    EXPECT_CALL(handler_, SwitchOther()).Times(1);
    EXPECT_CALL(handler_, OpenContactUs()).Times(1);
    EXPECT_CALL(handler_, CloseUI()).Times(1);
    Click("LimitView/Contact");
    Click("LimitView/OtherLogin");
    // The other-login click came before, so the limit page is opened anew to have its Close button
    // at hand.
    OpenOn(LoginUIPage::LoginLimitPage("x"));
    Click("LimitView/Close");
}

TEST_F(PageHelpersTest, TheCoolingOffPageByTarget) {
    for (const auto target : {Quorvel::Sdk::Core::ServiceTarget::Overseas, Quorvel::Sdk::Core::ServiceTarget::Mainland}) {
        const bool mainland = target == Quorvel::Sdk::Core::ServiceTarget::Mainland;
        SCOPED_TRACE(mainland ? "Mainland" : "Overseas");
        // The target has to be set before the page opens, since it decides which of the two
        // layouts is shown.
        configuration_->target = target;
        OpenOn(LoginUIPage::CoolDownTipsPage("deleted on 2026-02-01"));
        EXPECT_EQ(Visible("CoolDownView/OldView"), !mainland);
        EXPECT_EQ(Visible("CoolDownView/NewView"), mainland);
        // Compares two booleans, so it also proves the negative: the text goes to the layout in
        // use, and the other one must not hold it.
        EXPECT_EQ(TextOf("CoolDownView/OldView/Content") == "deleted on 2026-02-01", !mainland);
        EXPECT_EQ(TextOf("CoolDownView/NewView/Content") == "deleted on 2026-02-01", mainland);
        EXPECT_EQ(Object("CoolDownView/NewView/Tips")->ActiveSelf(), !mainland);
        // Both revoke buttons, the hidden layout's too, revoke the deletion.
        auto& view = *Controller().coolDownTipsView;
        EXPECT_CALL(handler_, RevokeDeleteAccount()).Times(2);
        EXPECT_CALL(handler_, SwitchOther()).Times(2);
        // Invoked directly, because for either target two of the four buttons belong to the hidden
        // layout and could not be clicked.
        view.recallButton->onClick.Invoke();
        view.activeBtn->onClick.Invoke();
        view.switchButton->onClick.Invoke();
        view.otherBtn->onClick.Invoke();
        // Settles the counts per target. Two calls each are due in both rounds, and a missing one
        // is reported under the target it belongs to.
        testing::Mock::VerifyAndClearExpectations(&handler_);
        ui_.Close();
        Frames(1);
    }
}

TEST_F(PageHelpersTest, TheIdentityPageSubmitOnlyShowsItsToast) {
    OpenOn(LoginUIPage::AntiAddictionPage());
    Type("AntiAddictionView/Name", "Ann");
    Type("AntiAddictionView/IdNumber", "110101199001011234");
    // Set before the submit click, so a submit that also switched the login would make a second
    // call and fail.
    EXPECT_CALL(handler_, SwitchOther()).Times(1);
    Click("AntiAddictionView/Commit");
    EXPECT_EQ(FailToasts(), std::vector<std::string>{"fail 实名认证功能暂未开发"});
    Click("AntiAddictionView/OtherLogin");
}

}  // namespace
