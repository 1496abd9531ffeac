// The binding window: the forms by target and forced flag, the one-step
// checks (nothing sent but the forced phone binding), step 1's number
// check, step 2's digit boxes, submit, notice and countdown, and the
// window's loading and closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/Color.h"
#include "sdk/account/BindService.h"
#include "sdk/account/UserProfile.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/SDKUINewBindPhoneView.h"
#include "sdk/account/ui/SDKUINewPhoneView.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"
#include "tests/sdk/account/ui/MockBindHandler.h"
#include "tests/support/sdk/FakeServices.h"

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::ServiceError;
using Quorvel::Sdk::Core::ServiceTarget;

using accounttest::MockBindHandler;

// Fixture whose mock handler stands in for the binding service. Each request leaves one line in
// calls_, and the callbacks passed with it are kept in status_ and failure_, so a test first
// clicks, then plays the answer at a moment of its choosing and looks at the window again.
class BindWindowTest : public accounttest::LoginWindowFixture {
protected:
    void SetUp() override {
        LoginWindowFixture::SetUp();
        // Object paths in the tests are taken below this root, so the empty path names the window
        // itself.
        windowRoot_ = BindViewUI::kObjectName;
        // The registered fake is the same object account_ points to, so a profile set later by
        // SetProfile is seen by the window.
        Quorvel::Sdk::Core::ModuleRegister::Service().Register(account_);
        // Category and action are recorded as plain numbers: a phone request reads "send
        // 13800000000 1 18". Keeping the status callback lets a test drive the countdown by hand.
        ON_CALL(bindHandler_, SendVerificationCode).WillByDefault([this](auto& a, CodeCategory k, CodeAction n, auto s) {
            calls_.push_back("send " + a + " " + std::to_string(static_cast<int>(k)) + " " +
                             std::to_string(static_cast<int>(n)));
            status_ = s;
        });
        ON_CALL(bindHandler_, ForedBindAccountWithPhone).WillByDefault([this](auto& p, auto& c) {
            calls_.push_back("fored " + p + " " + c);
        });
        // Unlike the one-step binding above, this request carries a failure callback; it is kept
        // so that tests can reject the code later, even from another thread.
        ON_CALL(bindHandler_, NewForedBindAccountWithPhone).WillByDefault([this](auto& p, auto& c, auto f) {
            calls_.push_back("new fored " + p + " " + c);
            failure_ = f;
        });
        ON_CALL(bindHandler_, CloseUI).WillByDefault([this] { calls_.push_back("close"); });
        // Forced is the default here; the one-step table overrides it for each case to reach the
        // branch that sends nothing.
        ON_CALL(bindHandler_, IsForedBindPhone).WillByDefault(testing::Return(true));
    }
    // With exists false the account has no profile object at all, which differs from a profile
    // that says "not a guest"; the guest argument is then ignored.
    void SetProfile(bool exists, bool guest) {
        if (!exists) {
            account_->profile = nullptr;
            return;
        }
        auto profile = std::make_shared<UserProfile>();
        profile->SetIsGuest(guest);
        account_->profile = profile;
    }
    // Opens the forced flow and goes to step 2 with `phone`.
    void OpenStepTwo(const std::string& phone = "13812345678") {
        // The target must be set before opening: the same forced call shows the one-step form on
        // Overseas.
        configuration_->target = ServiceTarget::Mainland;
        bind_.OpenForedPhoneUI();
        Frames(1);
        // The number has to pass step 1's check, eleven characters after trimming, or Next stays
        // on step 1 and later lookups of step 2 mean nothing.
        Type("NewBindPhoneView/Phone", phone);
        Click("NewBindPhoneView/Next");
    }
    SDKUINewPhoneView& StepTwo() { return *Object("NewSendCodeView")->GetComponent<SDKUINewPhoneView>(); }
    // Both the object and a text at or below it must exist, since the results are dereferenced
    // directly.
    platform::ui::Text& TextOf(const std::string& below) {
        return *Object(below)->GetComponentInChildren<platform::ui::Text>(true);
    }
    // Reads the six boxes left to right with "_" for an empty one, so five typed digits give
    // "12345_" and a gap or a shifted digit shows up in the comparison.
    std::string Boxes() {
        std::string out;
        for (int i = 1; i <= 6; ++i) {
            const std::string digit = TextOf("NewSendCodeView/Boxes/Box" + std::to_string(i) + "/Digit").text;
            out += digit.empty() ? "_" : digit;
        }
        return out;
    }
    bool SendEnabled() { return Object("NewSendCodeView/Send")->GetComponent<platform::ui::Button>()->interactable; }
    // Step 1 raises its warnings under a different toast object than the failures FailToasts
    // reads, hence the filter by object name.
    static std::vector<std::string> Warnings() {
        std::vector<std::string> out;
        for (const auto& t : LiveToasts())
            if (t.object == "ZeltoUIToast")
                out.push_back(t.text);
        return out;
    }
    // Runs one frame of 1000 ms per second, so a countdown gets a tick for each. Advancing the
    // manual clock, by contrast, passes time without any frame.
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) P().RunFrame(1000);
    }

    // Declared before bind_, which is constructed with it; members are destroyed in reverse order,
    // so the handler also outlives the loader. NiceMock keeps calls without an expectation from
    // printing warnings.
    testing::NiceMock<MockBindHandler> bindHandler_;
    BindViewUI bind_{bindHandler_};
    std::shared_ptr<testsupport::FakeAccountService> account_ = std::make_shared<testsupport::FakeAccountService>();
    std::vector<std::string> calls_;
    // Empty until a code request is made, so tests assert it before calling it.
    std::function<void(SendCodeStatus)> status_;
    // Set by a step 2 submission and kept after the window closes, which lets a test deliver a
    // late failure.
    std::function<void(const ServiceError&)> failure_;
};

// Each case opens its own window and checks both lists, because a form is defined as much by what
// it hides, such as the close button in the forced flow, as by what it shows.
TEST_F(BindWindowTest, FormByTargetAndForcedFlag) {
    enum class Open { Forced, Phone, Email };
    const struct {
        const char* name;
        ServiceTarget target;
        Open open;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        {"mainland forced: step 1 alone", ServiceTarget::Mainland, Open::Forced,
         {"NewBindPhoneView/Phone", "NewBindPhoneView/Next"},
         {"OldBindView", "NewSendCodeView", "OldBindView/Close"}},
        {"mainland phone form", ServiceTarget::Mainland, Open::Phone,
         {"OldBindView/PhoneTitle", "OldBindView/Close", "OldBindView/Phone", "OldBindView/CodeRow/Code",
          "OldBindView/Bind"},
         {"OldBindView/EmailTitle", "OldBindView/Email", "OldBindView/Password", "NewBindPhoneView"}},
        {"overseas e-mail form", ServiceTarget::Overseas, Open::Email,
         {"OldBindView/EmailTitle", "OldBindView/Close", "OldBindView/Email", "OldBindView/Password",
          "OldBindView/CodeRow/Code"},
         {"OldBindView/PhoneTitle", "OldBindView/Phone", "NewBindPhoneView"}},
        {"mainland e-mail form has its close button too", ServiceTarget::Mainland, Open::Email,
         {"OldBindView/EmailTitle", "OldBindView/Close"}, {"OldBindView/PhoneTitle"}},
        // Unreachable in the product: the one-step phone form without a close button.
        {"overseas forced keeps the one-step form", ServiceTarget::Overseas, Open::Forced,
         {"OldBindView/PhoneTitle", "OldBindView/Phone"},
         {"OldBindView/Close", "OldBindView/Email", "NewBindPhoneView"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window opens, since the forced call picks between the two-step and the
        // one-step form by target.
        configuration_->target = c.target;
        BindViewUI ui(bindHandler_);
        if (c.open == Open::Forced)
            ui.OpenForedPhoneUI();
        else if (c.open == Open::Phone)
            ui.OpenPhoneUI();
        else
            ui.OpenEmailUI();
        Frames(1);
        for (const auto& s : c.shown)
            EXPECT_TRUE(Visible(s)) << s;
        for (const auto& h : c.hidden)
            EXPECT_FALSE(Visible(h)) << h;
        ui.Close();
        // The window object goes away at the frame after Close. Without this frame the next case
        // could find the old window under the same name.
        Frames(1);
        EXPECT_EQ(Object(""), nullptr);
    }
}

// Checks run in the order account, password, code, and the first failure raises the single toast.
// On Mainland there is no password check, so an empty one passes.
TEST_F(BindWindowTest, OneStepFormChecksAllAndSendsOnlyTheForcedPhoneBinding) {
    const struct {
        const char* name;
        ServiceTarget target;
        const char* account;
        const char* password;
        const char* code;
        const char* button;
        // What the handler answers to IsForedBindPhone; the same valid phone form sends a binding
        // when true and nothing when false.
        bool forced;
        // Key of the expected message, resolved through Text so that the table does not depend on
        // the wording.
        std::string toastKey;  // "" for none
        std::string call;      // "" for none
    } cases[] = {
        {"mainland empty", ServiceTarget::Mainland, " ", "", "1234", "Bind", true, "account.login.tips.phone.empty", ""},
        {"mainland 10 digits", ServiceTarget::Mainland, "1380000000", "", "1234", "Bind", true,
         "account.login.tips.phone.invalid", ""},
        {"mainland no code", ServiceTarget::Mainland, "13800000000", "", " ", "Bind", true,
         "account.page.login.code.title", ""},
        {"mainland forced: trimmed", ServiceTarget::Mainland, " 13800000000 ", "", " 2468 ", "Bind", true, "",
         "fored 13800000000 2468"},
        {"mainland not forced: nothing", ServiceTarget::Mainland, "13800000000", "", "2468", "Bind", false, "", ""},
        {"overseas empty", ServiceTarget::Overseas, "", "password-1", "2468", "Bind", true,
         "account.login.tips.email.empty", ""},
        {"overseas not an e-mail", ServiceTarget::Overseas, "ann", "password-1", "2468", "Bind", true,
         "account.login.tips.email.invalid", ""},
        {"overseas no password", ServiceTarget::Overseas, "ann@example.com", " ", "2468", "Bind", true,
         "account.login.tips.password.empty", ""},
        {"overseas short password", ServiceTarget::Overseas, "ann@example.com", "passwor", "2468", "Bind", true,
         "account.login.tips.password.length.require", ""},
        {"overseas no code", ServiceTarget::Overseas, "ann@example.com", "password-1", "", "Bind", true,
         "account.page.login.code.title", ""},
        {"overseas valid: nothing", ServiceTarget::Overseas, "ann@example.com", "password-1", "2468", "Bind", true,
         "", ""},
        {"send, mainland bad phone", ServiceTarget::Mainland, "138", "", "", "CodeRow/Send", true,
         "account.login.tips.phone.invalid", ""},
        {"send, mainland", ServiceTarget::Mainland, " 13800000000", "", "", "CodeRow/Send", true, "",
         "send 13800000000 1 18"},
        {"send, overseas empty", ServiceTarget::Overseas, "", "", "", "CodeRow/Send", true,
         "account.login.tips.email.empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->target = c.target;
        // Replaces the fixture's default for this case; the latest ON_CALL wins.
        ON_CALL(bindHandler_, IsForedBindPhone).WillByDefault(testing::Return(c.forced));
        calls_.clear();
        BindViewUI ui(bindHandler_);
        c.target == ServiceTarget::Mainland ? ui.OpenPhoneUI() : ui.OpenEmailUI();
        Frames(1);
        Type(c.target == ServiceTarget::Mainland ? "OldBindView/Phone" : "OldBindView/Email", c.account);
        // The phone form hides this field, but it is filled in every case to keep the loop
        // uniform; the mainland rows pass an empty password.
        Type("OldBindView/Password", c.password);
        Type("OldBindView/CodeRow/Code", c.code);
        Click(std::string("OldBindView/") + c.button);
        if (c.toastKey.empty())
            EXPECT_TRUE(FailToasts().empty());
        else
            EXPECT_EQ(FailToasts(), std::vector<std::string>{"fail " + Text(c.toastKey)});
        // Valid input with no call expected must give an empty list: neither the unforced phone
        // form nor the e-mail form sends a binding.
        EXPECT_EQ(calls_, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        ui.Close();
        // Toasts outlive the window, so a leftover one would be counted by the next case's
        // FailToasts.
        Frames(120);  // the toast ends
    }
}

// An e-mail request uses category 2, and the action depends on the profile: 16 for a guest, 15
// otherwise, including when there is no profile.
TEST_F(BindWindowTest, EmailCodeActionByGuestProfile) {
    const struct {
        const char* name;
        bool profile;
        bool guest;
        const char* call;
    } cases[] = {
        {"guest", true, true, "send ann@example.com 2 16"},
        {"not a guest", true, false, "send ann@example.com 2 15"},
        {"no profile reads as not a guest", false, false, "send ann@example.com 2 15"},
    };
    configuration_->target = ServiceTarget::Overseas;
    bind_.OpenEmailUI();
    Frames(1);
    Type("OldBindView/Email", "ann@example.com");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile changes while the same window stays open, so the expected numbers hold only
        // if it is read at each click and not once at opening.
        SetProfile(c.profile, c.guest);
        calls_.clear();
        Click("OldBindView/CodeRow/Send");
        EXPECT_EQ(calls_, std::vector<std::string>{c.call});
    }
}

// The click alone does not start the count; the status callback does. Finished starts it at 60,
// two one-second frames bring it to 58, and a later Failure puts it back to 60.
TEST_F(BindWindowTest, OneStepCountdownFollowsTheCodeRequest) {
    configuration_->target = ServiceTarget::Mainland;
    bind_.OpenPhoneUI();
    Frames(1);
    Type("OldBindView/Phone", "13800000000");
    Click("OldBindView/CodeRow/Send");
    ASSERT_TRUE(status_);
    auto& countdown = *Object("OldBindView/CodeRow/Send")->GetComponent<QVSmsCodeButtonTimerHandler>();
    status_(SendCodeStatus::Finished);
    EXPECT_EQ(TextOf("OldBindView/CodeRow/Send/Label").text, "60s");
    Seconds(2);
    EXPECT_EQ(countdown.Seconds(), 58);
    status_(SendCodeStatus::Failure);
    EXPECT_EQ(countdown.Seconds(), 60);
}

// The button passes the request to the handler, which the mock merely records.
TEST_F(BindWindowTest, CloseButtonAsksTheHandler) {
    configuration_->target = ServiceTarget::Mainland;
    bind_.OpenPhoneUI();
    Frames(1);
    Click("OldBindView/Close");
    EXPECT_EQ(calls_, std::vector<std::string>{"close"});
}

// Trimming comes before the length check and includes the ideographic space U+3000. Ten and twelve
// characters are refused, while eleven letters pass, so the check is on length, not on digits.
TEST_F(BindWindowTest, StepOneChecksTheTrimmedNumber) {
    const struct {
        const char* typed;
        const char* warning;  // nullptr: step 2 with `shown`
        // The number is masked as three characters, six stars and the last two: 13812345678
        // becomes 138******78, which also shows that the spaces and the tab were dropped.
        const char* shown;
    } cases[] = {
        {"", "请填写手机号", nullptr},
        {" \u3000 ", "请填写手机号", nullptr},
        {"1380000000", "请正确填写手机号", nullptr},
        {"138000000001", "请正确填写手机号", nullptr},
        {"abcdefghijk", nullptr, "请输入短信验证码验证身份abc******jk"},
        {"  13812345678\t", nullptr, "请输入短信验证码验证身份138******78"},
    };
    configuration_->target = ServiceTarget::Mainland;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BindViewUI ui(bindHandler_);
        ui.OpenForedPhoneUI();
        Frames(1);
        auto& phone = Field("NewBindPhoneView/Phone");
        // The limit is wider than the eleven characters needed, so surrounding spaces and overlong
        // numbers can be entered and are judged by the check instead of being cut off.
        EXPECT_EQ(phone.characterLimit, 20);
        EXPECT_EQ(phone.keyboardType, platform::ui::KeyboardType::PhonePad);
        Type("NewBindPhoneView/Phone", c.typed);
        Click("NewBindPhoneView/Next");
        if (c.warning) {
            EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
            // A refused number must leave step 1 usable, so that the user can correct it in place.
            EXPECT_TRUE(Visible("NewBindPhoneView/Next"));
            EXPECT_FALSE(Visible("NewSendCodeView"));
        } else {
            EXPECT_TRUE(Warnings().empty());
            EXPECT_FALSE(Visible("NewBindPhoneView"));
            EXPECT_TRUE(Visible("NewSendCodeView"));
            EXPECT_EQ(TextOf("NewSendCodeView/Content").text, c.shown);
        }
        ui.Close();
        // Lets the warning toast end, as Warnings would otherwise report it in the next case.
        Frames(120);
    }
}

TEST_F(BindWindowTest, StepTwoMirrorsDigitsAndSubmitsOnceAtTheSixth) {
    OpenStepTwo();
    auto& code = Field("NewSendCodeView/CodeInput");
    EXPECT_EQ(code.characterLimit, 6);
    EXPECT_FALSE(Visible("NewSendCodeView/Warn"));
    // Typing one digit at a time fires a change for each, so a submission before the sixth digit
    // would be caught by the empty call list below.
    for (const char* digit : {"1", "2", "3", "4", "5"})
        code.Type(digit);
    EXPECT_EQ(Boxes(), "12345_");
    EXPECT_TRUE(calls_.empty());
    code.Type("6");
    EXPECT_EQ(Boxes(), "123456");
    EXPECT_EQ(calls_, std::vector<std::string>{"new fored 13812345678 123456"});
    // Sending a new code is blocked while the submitted one is being checked; the failure below
    // unblocks it.
    EXPECT_FALSE(SendEnabled());
    code.Type("7");  // past the last box: refused
    EXPECT_EQ(calls_.size(), 1u);

    // The failure shows the notice and enables sending; an edit hides it.
    ASSERT_TRUE(failure_);
    failure_(ServiceError(-1, "wrong code"));
    EXPECT_TRUE(Visible("NewSendCodeView/Warn"));
    EXPECT_TRUE(SendEnabled());
    // Back to five digits: the change clears the last box and hides the notice without submitting
    // again.
    code.Backspace();
    EXPECT_EQ(Boxes(), "12345_");
    EXPECT_FALSE(Visible("NewSendCodeView/Warn"));

    // A pasted eight-character value fills six boxes and submits once.
    calls_.clear();
    // Emptying the field first makes the paste a single change from nothing to a full code.
    code.SetText("");
    code.SetText("98765432");
    // The field's limit of six cuts "98765432" to "987654", and both the boxes and the submission
    // use the cut value.
    EXPECT_EQ(Boxes(), "987654");
    EXPECT_EQ(calls_, std::vector<std::string>{"new fored 13812345678 987654"});
}

TEST_F(BindWindowTest, StepTwoValueNeverWritesPastTheLastBox) {
    OpenStepTwo();
    auto& code = Field("NewSendCodeView/CodeInput");
    // Invoking the event directly bypasses the field's limit, so the listener receives all eight
    // characters. It has to cut "24680135" to "246801" itself and still submit just once.
    code.onValueChanged.Invoke("24680135");
    EXPECT_EQ(Boxes(), "246801");
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(BindWindowTest, StepTwoFailureFromAnotherThreadArrivesAtTheNextFrame) {
    OpenStepTwo();
    Field("NewSendCodeView/CodeInput").SetText("123456");
    ASSERT_TRUE(failure_);
    // Joining before the check means the callback has fully run on the worker, so the hidden
    // notice below is due to the wait for a frame and not to timing.
    std::thread([f = failure_] { f(ServiceError(-1, "wrong code")); }).join();
    EXPECT_FALSE(Visible("NewSendCodeView/Warn"));
    Frames(1);
    EXPECT_TRUE(Visible("NewSendCodeView/Warn"));
    // Once the window is gone the action does nothing.
    bind_.Close();
    Frames(1);
    failure_(ServiceError(-1, "wrong code"));
    // An action queued by the late failure would run in this frame, after the view is gone;
    // reaching the end shows that it leaves the destroyed window alone.
    Frames(1);
}

TEST_F(BindWindowTest, StepTwoSendButtonWaitsForItsFirstFrame) {
    configuration_->target = ServiceTarget::Mainland;
    bind_.OpenForedPhoneUI();
    Frames(1);
    // Enters step 2 directly so that the button can be examined before any frame has run on it.
    bind_.View()->GotoNewSendSmsCodeView("13812345678");
    auto& send = *Object("NewSendCodeView/Send")->GetComponent<platform::ui::Button>();
    EXPECT_FALSE(send.interactable);
    // The listener is added at the first frame, so even invoking the click event by hand sends
    // nothing before that.
    EXPECT_EQ(send.onClick.ListenerCount(), 0u);
    send.onClick.Invoke();
    EXPECT_TRUE(calls_.empty());
    Frames(1);
    EXPECT_TRUE(send.interactable);
    // The label colour follows the button's state; this is the enabled one, and the countdown test
    // checks the grey counterpart.
    EXPECT_EQ(TextOf("NewSendCodeView/Send").color, *platform::ui::ParseHtmlColor("#2F86F6"));
    Click("NewSendCodeView/Send");
    EXPECT_EQ(calls_, std::vector<std::string>{"send 13812345678 1 18"});
}

// The count has two sources of progress: a tick per second while frames run, and a correction on
// regaining focus for time that passed without frames. Each part below starts from a reset so that
// its numbers stand alone.
TEST_F(BindWindowTest, StepTwoCountdownAndFocusCatchUp) {
    OpenStepTwo();
    auto& view = StepTwo();
    Click("NewSendCodeView/Send");
    ASSERT_TRUE(status_);
    const auto enabled = *platform::ui::ParseHtmlColor("#2F86F6");
    const auto disabled = *platform::ui::ParseHtmlColor("#BEBEBE");
    auto& label = TextOf("NewSendCodeView/Send");
    // Sending already blocks the button, before any countdown exists, which prevents a second
    // request while the first is pending.
    status_(SendCodeStatus::Sending);
    EXPECT_EQ(label.text, "发送中...");
    EXPECT_EQ(label.color, disabled);
    EXPECT_FALSE(SendEnabled());
    status_(SendCodeStatus::Finished);
    EXPECT_EQ(label.text, "60 秒后可重新发送验证码");
    Seconds(20);
    // Twenty one-second frames from 60 leave 40.
    EXPECT_EQ(view.CurrentSeconds(), 40);
    EXPECT_EQ(label.text, "40 秒后可重新发送验证码");

    // Real time: a paused game (time scale 0) does not stop the count.
    P().SetTimeScale(0);
    Seconds(2);
    // Restored at once, so the rest of the test runs at normal speed.
    P().SetTimeScale(1);
    EXPECT_EQ(view.CurrentSeconds(), 38);
    EXPECT_EQ(label.text, "38 秒后可重新发送验证码");
    // A reset is needed before Finished so that the next count begins at 60 and not at the 38 left
    // over.
    view.ResetTimer();
    status_(SendCodeStatus::Finished);
    Seconds(20);
    ASSERT_EQ(view.CurrentSeconds(), 40);

    // 10 s away leaves 30; the label changes at the next tick.
    P().SendFocus(false);
    // Moves the clock without running a frame, so only the focus handling can account for these 10
    // s.
    P().Manual()->Advance(10000);
    P().SendFocus(true);
    EXPECT_EQ(view.CurrentSeconds(), 30);
    // Regaining focus corrects the number, 40 - 10 = 30, but the text is written by the tick and
    // so still shows the old value.
    EXPECT_EQ(label.text, "40 秒后可重新发送验证码");
    Seconds(10);
    // Ten more ticks from the corrected 30 give 20; counting on from 40 would have given 30.
    EXPECT_EQ(view.CurrentSeconds(), 20);
    EXPECT_EQ(label.text, "20 秒后可重新发送验证码");

    // Reset at 40 left, then 50 s away resets.
    view.ResetTimer();
    status_(SendCodeStatus::Finished);
    Seconds(20);
    ASSERT_EQ(view.CurrentSeconds(), 40);
    P().SendFocus(false);
    // Longer than the 40 s left, so the count ends during the absence and must not go below zero.
    P().Manual()->Advance(50000);
    P().SendFocus(true);
    EXPECT_EQ(view.CurrentSeconds(), 60);
    // Here the label changes without waiting for a tick, because a full reset restores text,
    // colour and button together.
    EXPECT_EQ(label.text, "获取验证码");
    EXPECT_EQ(label.color, enabled);
    EXPECT_TRUE(SendEnabled());

    // Idle: a focus loss changes nothing; the last tick resets.
    P().SendFocus(false);
    P().Manual()->Advance(5000);
    P().SendFocus(true);
    // With no count running, the 5 s away must not be subtracted, so this stays 60 and not 55.
    EXPECT_EQ(view.CurrentSeconds(), 60);
    status_(SendCodeStatus::Finished);
    // The sixtieth tick ends the count and makes the button usable again without any focus event.
    Seconds(60);
    EXPECT_EQ(label.text, "获取验证码");
    EXPECT_TRUE(SendEnabled());
    status_(SendCodeStatus::Failure);
    EXPECT_EQ(label.text, "获取验证码");
}

TEST_F(BindWindowTest, BackReturnsToStepOneAndBoxesFocusTheField) {
    OpenStepTwo();
    // Six digits submit at once, which is what fills failure_ for the next line.
    Field("NewSendCodeView/CodeInput").SetText("123456");
    failure_(ServiceError(-1, "wrong code"));
    Click("NewSendCodeView/Boxes/Box3");
    // The boxes only mirror the code; typing goes to one input field, so a click on any box has to
    // focus that field.
    EXPECT_TRUE(Field("NewSendCodeView/CodeInput").IsFocused());
    Click("NewSendCodeView/Back");
    EXPECT_TRUE(Visible("NewBindPhoneView/Next"));
    EXPECT_FALSE(Visible("NewSendCodeView"));
    // Asks for the notice's own flag, because Visible would be false anyway under the hidden step
    // 2. The notice must be off already when step 2 is shown again.
    EXPECT_FALSE(Object("NewSendCodeView/Warn")->ActiveSelf());
}

TEST_F(BindWindowTest, WindowIsMadeOnceAndDestroyedOnClose) {
    configuration_->target = ServiceTarget::Mainland;
    EXPECT_FALSE(bind_.IsLoaded());
    bind_.OpenPhoneUI();
    auto* first = bind_.View();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Handler, &bindHandler_);
    // Opening another form on a loaded window switches the form inside it; the unchanged View
    // pointer proves that no second window was made.
    bind_.OpenForedPhoneUI();
    EXPECT_EQ(bind_.View(), first);
    Frames(1);
    EXPECT_TRUE(Visible("NewBindPhoneView"));
    bind_.Close();
    // The loader forgets the window immediately, while the object itself is looked for only after
    // a frame.
    EXPECT_FALSE(bind_.IsLoaded());
    Frames(1);
    EXPECT_EQ(platform::ui::UiDriver::Find(BindViewUI::kObjectName), nullptr);
    bind_.Close();  // nothing loaded: nothing

    // From a worker thread: at the next frame.
    std::thread([this] { bind_.OpenEmailUI(); }).join();
    // The thread has finished, yet nothing is loaded: the request waits for the main loop's next
    // frame.
    EXPECT_FALSE(bind_.IsLoaded());
    Frames(1);
    EXPECT_TRUE(Visible("OldBindView/EmailTitle"));
}

TEST_F(BindWindowTest, WindowOutlivingItsLoaderForgetsTheHandler) {
    configuration_->target = ServiceTarget::Mainland;
    auto ui = std::make_unique<BindViewUI>(bindHandler_);
    ui->OpenPhoneUI();
    Frames(1);
    // The pointer stays usable after the loader is gone, because destroying the loader does not
    // destroy the window.
    auto* view = ui->View();
    ui.reset();
    // The loader has to clear this link on destruction, since the handler may not live as long as
    // the window.
    EXPECT_EQ(view->Handler, nullptr);
    // The click below must find no handler to call; a kept pointer would fail this expectation.
    EXPECT_CALL(bindHandler_, CloseUI).Times(0);
    Click("OldBindView/Close");
}

TEST_F(BindWindowTest, TheBindingServiceDrivesTheRealWindow) {
    configuration_->target = ServiceTarget::Mainland;
    // The real service replaces the mock here, to check that opening, the forced flag and closing
    // work together through the actual window.
    BindService service;
    service.OpenForedPhoneNumberUI("u7");
    Frames(1);
    EXPECT_TRUE(service.IsForedBindPhone());
    EXPECT_TRUE(Visible("NewBindPhoneView/Next"));
    EXPECT_FALSE(Visible("OldBindView/Close"));
    // After the frame that follows, the window is gone, so the service's own CloseUI is enough to
    // close even the forced form, which has no close button.
    service.CloseUI();
    Frames(1);
    EXPECT_EQ(platform::ui::UiDriver::Find(BindViewUI::kObjectName), nullptr);
}

}  // namespace
