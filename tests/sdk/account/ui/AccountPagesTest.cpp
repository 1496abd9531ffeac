// The password and code page and the register and reset page: every bad
// input is one 1 s failure toast and no call; good input is one call with
// trimmed texts, and the code requests drive the right countdown.
#include <gtest/gtest.h>

#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"
#include "sdk/account/ui/SDKUIRegisterAndRetrieveView.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::ServiceTarget;
using testing::_;

// What the handler heard, one text per call.
struct Calls {
    // A test clears this before each round, so comparing the whole vector shows both that the
    // right call came and that no second one did.
    std::vector<std::string> list;
    // Holds the callback of the latest send request and is replaced by the next one. It is empty
    // until a request was recorded, and invoking an empty std::function throws, so check the list
    // first.
    std::function<void(SendCodeStatus)> status;
};

// RecordCalls turns handler calls into texts in calls_, and the tests type and click on the real
// pages, then compare those texts. Label and Interactable read the state of a send button while a
// test plays the answers of the code request.
class AccountPagesTest : public accounttest::LoginWindowFixture {
protected:
    // ON_CALL sets what the mock does but expects nothing, so a missing or extra call fails no
    // test by itself. The tests have to compare calls_.list for that. The lambdas capture the
    // fixture, which owns calls_.
    void RecordCalls() {
        ON_CALL(handler_, LoginWithPassword).WillByDefault([this](auto& a, auto& p) {
            calls_.list.push_back("password " + a + " " + p);
        });
        ON_CALL(handler_, LoginWithCode).WillByDefault([this](auto& a, auto& c) {
            calls_.list.push_back("code " + a + " " + c);
        });
        ON_CALL(handler_, RegisterAndLogin).WillByDefault([this](auto& a, auto& p, auto& c) {
            calls_.list.push_back("register " + a + " " + p + " " + c);
        });
        // The category goes in as its enum number, which makes the target visible in the text: the
        // reset rows end in 1 for Mainland and in 2 for Overseas.
        ON_CALL(handler_, RetrievePassword).WillByDefault([this](auto& a, auto& p, auto& c, CodeCategory k) {
            calls_.list.push_back("reset " + a + " " + p + " " + c + " " + std::to_string(static_cast<int>(k)));
        });
        ON_CALL(handler_, SendVerificationCode).WillByDefault([this](auto& a, CodeCategory k, CodeAction n, auto s) {
            calls_.list.push_back("send " + a + " " + std::to_string(static_cast<int>(k)) + " " +
                                  std::to_string(static_cast<int>(n)));
            // The callback is kept and not run, so the request stays pending until the test itself
            // passes a status. That allows checks on the button between two statuses.
            calls_.status = s;
        });
    }
    std::string Label(const std::string& button) {
        return Object(button + "/Label")->GetComponent<platform::ui::Text>()->text;
    }
    bool Interactable(const std::string& button) {
        return Object(button)->GetComponent<platform::ui::Button>()->interactable;
    }

    Calls calls_;
};

// Every row opens its page afresh, fills the fields, clicks the submit button and compares the
// complete lists of toasts and calls. A bad input that still reached the handler, or a good one
// that also showed a toast, would fail the row.
TEST_F(AccountPagesTest, BadInputIsOneToastAndGoodInputOneTrimmedCall) {
    // A row fills exactly one of toastKey and call. The empty one is checked too, as an empty
    // list.
    struct Case {
        const char* name;
        ServiceTarget target;
        LoginUIPage page;
        const char* account;
        const char* secret;  // password (or new password)
        const char* code;
        const char* submit;  // button under the page
        std::string toastKey;  // "" for none
        std::string call;      // "" for none
    };
    const std::string email = "PwdView/Email", phone = "PwdView/Phone";
    const Case cases[] = {
        {"overseas empty", ServiceTarget::Overseas, LoginUIPage::PwdLoginPage(""), "  ", "password-1", "", "Login",
         "account.login.tips.email.empty", ""},
        {"overseas not an e-mail", ServiceTarget::Overseas, LoginUIPage::PwdLoginPage(""), "ann", "password-1", "",
         "Login", "account.login.tips.email.invalid", ""},
        {"mainland empty", ServiceTarget::Mainland, LoginUIPage::PwdLoginPage(""), "", "password-1", "", "Login",
         "account.login.tips.phone.empty", ""},
        {"mainland 10 characters", ServiceTarget::Mainland, LoginUIPage::PwdLoginPage(""), "1380000000",
         "password-1", "", "Login", "account.login.tips.phone.invalid", ""},
        {"empty password", ServiceTarget::Overseas, LoginUIPage::PwdLoginPage(""), "ann@example.com", " ", "",
         "Login", "account.login.tips.password.empty", ""},
        {"7-character password", ServiceTarget::Overseas, LoginUIPage::PwdLoginPage(""), "ann@example.com",
         "passwor", "", "Login", "account.login.tips.password.length.require", ""},
        {"8 characters log in, trimmed", ServiceTarget::Overseas, LoginUIPage::PwdLoginPage(""),
         "\u3000 ann@example.com \t", " password ", "", "Login", "", "password ann@example.com password"},
        {"mainland: any 11 characters", ServiceTarget::Mainland, LoginUIPage::PwdLoginPage(""), "abcdefghijk",
         "password-1", "", "Login", "", "password abcdefghijk password-1"},
        {"code mode, empty code", ServiceTarget::Overseas, LoginUIPage::CodeLoginPage(), "ann@example.com", "", "",
         "Login", "account.page.login.code.title", ""},
        {"code mode, any code length", ServiceTarget::Mainland, LoginUIPage::CodeLoginPage(), "13800000000", "",
         " 1 ", "Login", "", "code 13800000000 1"},
        {"register without a code", ServiceTarget::Overseas, LoginUIPage::RegisterPage(), "ann@example.com",
         "password-1", "", "Register", "account.page.login.code.title", ""},
        {"register, short password", ServiceTarget::Mainland, LoginUIPage::RegisterPage(), "13800000000", "short",
         "2468", "Register", "account.login.tips.password.length.require", ""},
        {"register", ServiceTarget::Overseas, LoginUIPage::RegisterPage(), " ann@example.com", "password-1 ",
         "2468", "Register", "", "register ann@example.com password-1 2468"},
        {"reset, bad phone", ServiceTarget::Mainland, LoginUIPage::RetrievePage(), "138", "password-1", "2468",
         "Retrieve", "account.login.tips.phone.invalid", ""},
        {"reset on Mainland", ServiceTarget::Mainland, LoginUIPage::RetrievePage(), "13800000000", "password-2",
         "1357", "Retrieve", "", "reset 13800000000 password-2 1357 1"},
        {"reset on Overseas", ServiceTarget::Overseas, LoginUIPage::RetrievePage(), "ann@example.com",
         "password-2", "1357", "Retrieve", "", "reset ann@example.com password-2 1357 2"},
    };
    RecordCalls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before OpenOn, so that the page opens under the row's target. The same target
        // decides below which account field is filled.
        configuration_->target = c.target;
        calls_.list.clear();
        OpenOn(c.page);
        // Four page states share two views: password and code login live in PwdView, register and
        // reset in RegisterView. The view name is the first part of the paths used below.
        const bool pwdPage = c.page.PageState == UILoginPageState::PwdLoginPage ||
                             c.page.PageState == UILoginPageState::CodeLoginPage;
        const std::string view = pwdPage ? "PwdView/" : "RegisterView/";
        const bool mainland = c.target == ServiceTarget::Mainland;
        // Mainland accounts are typed into the phone field and Overseas ones into the e-mail
        // field.
        Type(view + (mainland ? "Phone" : "Email"), c.account);
        // Both rows of PwdView are filled whatever the mode is. The value that the mode does not
        // use is an empty string in these cases.
        if (pwdPage) {
            Type(view + "PwdRow/Password", c.secret);
            Type(view + "CodeRow/Code", c.code);
        } else {
            const bool reg = c.page.PageState == UILoginPageState::RegisterPage;
            // Register and reset have separate password and code fields inside the same view, so
            // the row's values must go to the pair that belongs to the mode.
            Type(view + (reg ? "PwdRow/Password" : "NewPwdRow/NewPassword"), c.secret);
            Type(view + (reg ? "CodeRow/Code" : "ResetCodeRow/Code"), c.code);
            // The other mode's fields are never read.
            Type(view + (reg ? "NewPwdRow/NewPassword" : "PwdRow/Password"), "other-password");
            // The decoys differ from all values in the table. If the reset page read the register
            // fields, its call would carry "other-password 9999" instead of "password-2 1357", and
            // the comparison would fail.
            Type(view + (reg ? "ResetCodeRow/Code" : "CodeRow/Code"), "9999");
        }
        Click(view + c.submit);
        // The key is looked up through Text, so the test compares the message the player sees
        // without repeating its wording here.
        EXPECT_EQ(FailToasts(), c.toastKey.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"fail " + Text(c.toastKey)});
        EXPECT_EQ(calls_.list, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        ui_.Close();
        // A toast lives for about 1.6 s. Without this wait the toast of a failed row would still
        // be counted in FailToasts of the next row.
        P().Advance(3000);  // the toasts go
    }
}

// The login button is clicked with nothing typed, which is enough to raise the one toast that is
// timed here.
TEST_F(AccountPagesTest, AFailureToastStaysOneSecond) {
    OpenOn(LoginUIPage::PwdLoginPage(""));
    Click("PwdView/Login");
    ASSERT_EQ(FailToasts().size(), 1u);
    // Fade in 0.3 s, 1 s shown, fade out 0.3 s: still there at 1.4 s, gone by 1.7 s.
    P().Advance(1400);
    // 1.4 s lies inside the fade-out, which runs from 1.3 s to 1.6 s, so the toast still exists.
    EXPECT_EQ(FailToasts().size(), 1u);
    // The total is now 1.7 s, 0.1 s past the end of the fade-out.
    P().Advance(300);
    EXPECT_TRUE(FailToasts().empty());
}

// Each row sends one request and then plays Sending, Finished and Failure through the stored
// callback. The button has to go from its idle label to the sending text, to the countdown and
// back to idle.
TEST_F(AccountPagesTest, CodeRequestsCarryCategoryActionAndTheirCountdown) {
    const struct {
        const char* name;
        ServiceTarget target;
        LoginUIPage page;
        const char* field;
        const char* account;
        const char* send;
        const char* otherSend;  // the countdown that must stay idle, or ""
        std::string call;
    } cases[] = {
        {"password page, Overseas", ServiceTarget::Overseas, LoginUIPage::CodeLoginPage(), "PwdView/Email",
         "ann@example.com", "PwdView/CodeRow/Send", "", "send ann@example.com 2 1"},
        {"password page, Mainland", ServiceTarget::Mainland, LoginUIPage::CodeLoginPage(), "PwdView/Phone",
         "13800000000", "PwdView/CodeRow/Send", "", "send 13800000000 1 1"},
        {"register", ServiceTarget::Overseas, LoginUIPage::RegisterPage(), "RegisterView/Email", "ann@example.com",
         "RegisterView/CodeRow/Send", "RegisterView/ResetCodeRow/Send", "send ann@example.com 2 2"},
        {"reset", ServiceTarget::Mainland, LoginUIPage::RetrievePage(), "RegisterView/Phone", "13800000000",
         "RegisterView/ResetCodeRow/Send", "RegisterView/CodeRow/Send", "send 13800000000 1 12"},
    };
    RecordCalls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->target = c.target;
        calls_.list.clear();
        OpenOn(c.page);
        Type(c.field, c.account);
        // Read before the click, as the idle label is what Failure has to restore.
        const std::string before = Label(c.send);
        Click(c.send);
        // This must be an ASSERT: without a new call, calls_.status would be empty or still belong
        // to the row before, and the lines below would run the wrong callback.
        ASSERT_EQ(calls_.list, std::vector<std::string>{c.call});
        calls_.status(SendCodeStatus::Sending);
        EXPECT_EQ(Label(c.send), Text(QVSmsCodeButtonTimerHandler::kSendingKey));
        EXPECT_FALSE(Interactable(c.send));
        calls_.status(SendCodeStatus::Finished);
        // No frame runs between Finished and this check, so the countdown still shows its first
        // value.
        EXPECT_EQ(Label(c.send), "60s");
        // An empty string starts with the terminating zero, so the two rows of the password page
        // skip this check.
        if (*c.otherSend) {
            // The other button sits in the row of the mode that is not open, so its handler may
            // not have woken yet. Either that holds, or its label must still be the idle text,
            // which both buttons share.
            EXPECT_TRUE(!Object(c.otherSend)->GetComponent<QVSmsCodeButtonTimerHandler>()->HasWoken() ||
                        Label(c.otherSend) == before);
        }
        // Failure arrives while the countdown runs and has to cancel it: the label returns and the
        // button can be clicked again.
        calls_.status(SendCodeStatus::Failure);
        EXPECT_EQ(Label(c.send), before);
        EXPECT_TRUE(Interactable(c.send));
        ui_.Close();
        Frames(1);
    }
}

// A status beyond the ones handled by name is passed by casting a number. After Finished it ends
// the countdown on the register page, whereas the password page keeps showing 60s.
TEST_F(AccountPagesTest, TheRegisterPageResetsOnAnyOtherStatusThePasswordPageDoesNot) {
    RecordCalls();
    OpenOn(LoginUIPage::RegisterPage());
    Type("RegisterView/Email", "ann@example.com");
    Click("RegisterView/CodeRow/Send");
    calls_.status(SendCodeStatus::Finished);
    calls_.status(static_cast<SendCodeStatus>(7));
    EXPECT_EQ(Label("RegisterView/CodeRow/Send"), "Send code");
    // The request keeps the countdown it started with after a mode switch.
    Click("RegisterView/CodeRow/Send");
    // The second request is still pending when the page changes to reset. Its callback was bound
    // to the register button at the click, so the answer must go there and not to the button now
    // in view.
    OpenOn(LoginUIPage::RetrievePage());
    calls_.status(SendCodeStatus::Finished);
    EXPECT_EQ(Label("RegisterView/CodeRow/Send"), "60s");
    EXPECT_EQ(Label("RegisterView/ResetCodeRow/Send"), "Send code");

    OpenOn(LoginUIPage::CodeLoginPage());
    Type("PwdView/Email", "ann@example.com");
    // This click replaces calls_.status, so the statuses below go to the password page and no
    // longer to the register request.
    Click("PwdView/CodeRow/Send");
    calls_.status(SendCodeStatus::Finished);
    calls_.status(static_cast<SendCodeStatus>(7));
    EXPECT_EQ(Label("PwdView/CodeRow/Send"), "60s");
}

// The account is checked before anything is sent. No request means no Sending status, so the
// button keeps its label and stays clickable.
TEST_F(AccountPagesTest, AnInvalidAccountTouchesNoCountdown) {
    RecordCalls();
    OpenOn(LoginUIPage::CodeLoginPage());
    Type("PwdView/Email", "not-an-address");
    Click("PwdView/CodeRow/Send");
    EXPECT_TRUE(calls_.list.empty());
    EXPECT_EQ(FailToasts(), std::vector<std::string>{"fail " + Text("account.login.tips.email.invalid")});
    EXPECT_EQ(Label("PwdView/CodeRow/Send"), "Send code");
    EXPECT_TRUE(Interactable("PwdView/CodeRow/Send"));
}

TEST_F(AccountPagesTest, MovingBetweenRegisterAndResetEmptiesTheSecretsAndKeepsTheAccount) {
    OpenOn(LoginUIPage::RegisterPage());
    Type("RegisterView/Email", "ann@example.com");
    Type("RegisterView/PwdRow/Password", "password-1");
    Type("RegisterView/CodeRow/Code", "2468");
    Click("RegisterView/Back");
    EXPECT_TRUE(Visible("PwdView"));
    // The view is opened a second time after Back. The account typed before is still there, while
    // password and code are empty.
    OpenOn(LoginUIPage::RegisterPage());
    EXPECT_EQ(Field("RegisterView/Email").GetText(), "ann@example.com");
    EXPECT_EQ(Field("RegisterView/PwdRow/Password").GetText(), "");
    EXPECT_EQ(Field("RegisterView/CodeRow/Code").GetText(), "");
    EXPECT_TRUE(Visible("RegisterView/Register"));
    EXPECT_FALSE(Visible("RegisterView/Retrieve"));
    // Goes from register straight to reset without Back in between. The view stays the same and
    // swaps its rows, so both pairs are checked, shown and hidden.
    OpenOn(LoginUIPage::RetrievePage());
    EXPECT_TRUE(Visible("RegisterView/NewPwdRow"));
    EXPECT_TRUE(Visible("RegisterView/ResetCodeRow"));
    EXPECT_FALSE(Visible("RegisterView/PwdRow"));
    EXPECT_FALSE(Visible("RegisterView/CodeRow"));
}

TEST_F(AccountPagesTest, PasswordPageNavigation) {
    OpenOn(LoginUIPage::PwdLoginPage(""));
    // The steps form one chain: each click needs the page that the step before it reached, so
    // their order matters. RegisterView/Back appears twice because it must lead to the password
    // page from register as well as from reset.
    const struct {
        const char* click;
        UILoginPageState state;
    } steps[] = {
        {"PwdView/CodeMode", UILoginPageState::CodeLoginPage}, {"PwdView/PwdMode", UILoginPageState::PwdLoginPage},
        {"PwdView/Links/Register", UILoginPageState::RegisterPage}, {"RegisterView/Back", UILoginPageState::PwdLoginPage},
        {"PwdView/Links/Retrieve", UILoginPageState::RetrievePage}, {"RegisterView/Back", UILoginPageState::PwdLoginPage},
        {"PwdView/Back", UILoginPageState::LoginSelectPage},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.click);
        Click(s.click);
        EXPECT_EQ(Controller().CurrentPage().PageState, s.state);
    }
    // Set after the chain, so that the two expected calls are those of the Close clicks below, one
    // from each view.
    EXPECT_CALL(handler_, CloseUI()).Times(2);
    OpenOn(LoginUIPage::PwdLoginPage(""));
    Click("PwdView/Close");
    OpenOn(LoginUIPage::RegisterPage());
    Click("RegisterView/Close");
}

}  // namespace
