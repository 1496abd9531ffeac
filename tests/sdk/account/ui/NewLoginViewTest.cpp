// The mainland selection page through its resource: the input checks, the
// consent gate, the login ways the server enables, the automatic carrier
// login, the login button's state, close and the mode switch, with what the
// reporter records and what the handler hears.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "sdk/account/LoginService.h"
#include "sdk/account/MoblieCarrierHelper.h"
#include "sdk/core/NotificationCenter.h"
#include "tests/sdk/account/ui/MainlandFixture.h"
#include "tests/support/ui/Golden.h"

namespace {

using namespace Quorvel::Sdk::Account;
using testing::_;
namespace Core = Quorvel::Sdk::Core;

// Paths of the three inputs below the window. The placeholder check appends "/Placeholder" to
// them, so they must name the field objects themselves.
constexpr const char* kPhone = "NewLoginView/PhoneRow/Phone";
constexpr const char* kCode = "NewLoginView/CodeRow/Code";
constexpr const char* kPassword = "NewLoginView/PwdRow/Password";

class NewLoginViewTest : public accounttest::MainlandFixture {
protected:
    // Every handler call as text.
    void RecordCalls() {
        // ON_CALL sets behaviour without expecting a call, so the tests judge the handler by
        // comparing calls_ as a whole. That also catches calls nobody asked for.
        ON_CALL(handler_, LoginWithCode).WillByDefault([this](const std::string& a, const std::string& c) {
            calls_.push_back("LoginWithCode(" + a + "," + c + ")");
        });
        ON_CALL(handler_, LoginWithPassword).WillByDefault([this](const std::string& a, const std::string& p) {
            calls_.push_back("LoginWithPassword(" + a + "," + p + ")");
        });
        ON_CALL(handler_, LoginWithProviderOptions).WillByDefault([this](LoginOptionsPtr o, bool ui) {
            // The flag is kept in the text because it separates two otherwise equal logins: the
            // automatic carrier login passes false, a click on a button passes true.
            calls_.push_back("Provider(" + std::to_string(o->Id()) + "," + (ui ? "true" : "false") + ")");
        });
        // The status callback is taken as an unnamed parameter and never run, so in these tests a
        // sent code gets no answer and no countdown follows from one. Category and action are
        // written as their numbers.
        ON_CALL(handler_, SendVerificationCode)
            .WillByDefault([this](const std::string& a, CodeCategory c, CodeAction action, auto) {
                calls_.push_back("SendCode(" + a + "," + std::to_string(static_cast<int>(c)) + "," +
                                 std::to_string(static_cast<int>(action)) + ")");
            });
        ON_CALL(handler_, CloseUI).WillByDefault([this] { calls_.push_back("CloseUI"); });
    }
    void SetUp() override {
        MainlandFixture::SetUp();
        RecordCalls();
    }
    // The items have to be set before the window opens, because the page picks its login ways and
    // starts the automatic carrier login on opening.
    void Open(const std::vector<int>& items) {
        configuration_->SetItems(items);
        OpenOn();
    }
    void Consent(bool on) { Page().agreeToggle->SetIsOn(on); }
    // Writes the second text into the field of the chosen mode but does not switch the mode; the
    // caller does that first. The frame at the end is needed because the login button's state is
    // refreshed per frame, and a click on a button that is still off does nothing.
    void Fill(const std::string& phone, const std::string& second, bool password) {
        Type(kPhone, phone);
        Type(password ? kPassword : kCode, second);
        Frames(1);
    }
    bool Interactable(const char* below) {
        return Object(below)->GetComponent<platform::ui::Button>()->interactable;
    }
    bool PasswordMode() { return Page().IsPasswordPage(); }
    std::vector<std::string> calls_;
};

TEST_F(NewLoginViewTest, TheLoginButtonChecksThePhoneThenTheCodeAndPasswordModeChecksNothing) {
    // An empty toast, decoration or call means that nothing of that kind may appear. An empty
    // saved text means that the click stored no account, which is so when an input check refuses
    // it. A missing consent is different: the account is stored, and only the login waits behind
    // the prompt.
    const struct Case {
        const char* name;
        bool password;
        std::string phone, second;
        bool consent;
        std::string toast, decoration, saved, call;
        bool prompt;
    } cases[] = {
        {"a phone of 10 characters", false, "1380000000", "2468", true, "请正确填写手机号", "PhoneRow/Tips", "", "", false},
        {"10 after trimming", false, " 1380000000", "2468", true, "请正确填写手机号", "PhoneRow/Tips", "", "", false},
        {"the phone is refused first", false, "138", "24", true, "请正确填写手机号", "PhoneRow/Tips", "", "", false},
        {"a code of 3 characters", false, "13800000000", "246", true, "验证码错误", "CodeRow/Tips", "", "", false},
        {"3 after trimming", false, "13800000000", " 246 ", true, "验证码错误", "CodeRow/Tips", "", "", false},
        {"11 and 4", false, "13800000000", "2468", true, "", "", R"({"account":"13800000000"})",
         "LoginWithCode(13800000000,2468)", false},
        {"11 and 6", false, "13800000000", "246810", true, "", "", R"({"account":"13800000000"})",
         "LoginWithCode(13800000000,246810)", false},
        {"the field limits cut 12 and 7", false, "138000000001", "2468101", true, "", "",
         R"({"account":"13800000000"})", "LoginWithCode(13800000000,246810)", false},
        {"no consent: the prompt, the click reported", false, "13800000000", "2468", false, "", "",
         R"({"account":"13800000000"})", "", true},
        {"password mode without consent", true, "someone", "pw", false, "", "", R"({"account":"someone"})",
         "LoginWithPassword(someone,pw)", false},
        {"password mode trims, lifts the limit", true, " an.account.of.20.ch ", " secret ", true, "", "",
         R"({"account":"an.account.of.20.ch"})", "LoginWithPassword(an.account.of.20.ch,secret)", false},
    };
    // The cases share one window, so each begins with what the case before left. The calls at the
    // end of the loop clear the prompt, the warnings and the toast for the next one.
    Open({15});
    // Lengths count after trimming: " 1380000000" has 11 characters but 10 without the space and
    // is refused. In code mode the fields cut what is typed, so 138000000001 becomes 13800000000
    // and 2468101 becomes 246810, and both pass. Password mode lifts the phone limit of 11, so the
    // long account arrives whole, without its outer spaces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.password != PasswordMode())
            Click("NewLoginView/Others/PwdSwitch");
        // The switch button sits in a row that password mode hides, so a click cannot lead back.
        // The cancel action can, and with it the cases may stand in any order.
        if (!c.password && PasswordMode())
            Page().OnCancelLoginAction();  // back to code mode
        Consent(c.consent);
        // These parameters outlive a click. Without the reset a refused login, which stores
        // nothing, would be compared with the account of the case before.
        InnerAnalysis::TempParams() = platform::OrderedJson::object();
        calls_.clear();
        Fill(c.phone, c.second, c.password);
        Click("NewLoginView/Login");
        EXPECT_EQ(Toasts(), c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{"second " + c.toast});
        // All three rows are looked at in each case, so a warning on the wrong row fails as surely
        // as a missing one.
        for (const char* row : {"PhoneRow/Tips", "CodeRow/Tips", "PwdRow/Tips"})
            EXPECT_EQ(Visible(std::string("NewLoginView/") + row), c.decoration == row) << row;
        EXPECT_EQ(SavedPostData(), c.saved);
        EXPECT_EQ(calls_, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        EXPECT_EQ(Visible("NewLoginView/AgreeAlert"), c.prompt);
        // Called in each case, also when no prompt is open. Deselecting the two inputs takes their
        // warning decorations away, which no new login attempt would do for a row it does not
        // reach.
        Page().AgreeAlertCancelAction();
        Page().OnPhoneInputFieldDeselected();
        Page().OnCodeInputFieldDeselected();
        Frames(150);  // the toast is gone
    }
}

TEST_F(NewLoginViewTest, TheInputWarningsStayOneSecond) {
    // The send button checks the phone alone, so its case leaves the code empty.
    const struct {
        const char* name;
        std::string phone, code;
        const char* button;
        std::string toast;
    } cases[] = {
        {"login, short phone", "1380000000", "2468", "NewLoginView/Login", "second 请正确填写手机号"},
        {"login, short code", "13800000000", "246", "NewLoginView/Login", "second 验证码错误"},
        {"send code, short phone", "1380000000", "", "NewLoginView/CodeRow/Send", "second 请正确填写手机号"},
    };
    Open({15});
    Consent(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.phone, c.code, false);
        Click(c.button);
        ASSERT_EQ(Toasts(), std::vector<std::string>{c.toast});
        // Fade in 0.3 s, 1 s shown, fade out 0.3 s: still there at 1.4 s, gone by 1.7 s.
        P().Advance(1400);
        // The three phases add up to 1.6 s. The first probe lies 0.2 s before that end and the
        // second 0.1 s after it, so a toast of another length fails one of them.
        EXPECT_EQ(Toasts().size(), 1u);
        P().Advance(300);
        EXPECT_TRUE(Toasts().empty());
    }
}

TEST_F(NewLoginViewTest, TheClickReportOfALoginCarriesTheAccountAndNoSecret) {
    Open({15});
    Consent(true);
    Fill("13800000000", "246810", false);
    // Forgets what opening the page and typing reported, so the checks look at the two logins and
    // the mode switch between them.
    ClearEvents();
    Click("NewLoginView/Login");
    Click("NewLoginView/Others/PwdSwitch");
    Fill("13800000000", "pass-word-1", true);
    Click("NewLoginView/Login");
    // Runs after a login in each mode, so the code and the password are both searched for, in the
    // whole text of each bridge call and not just in the click events.
    for (const auto& call : bridge_.calls) {
        EXPECT_EQ(call.find("246810"), std::string::npos) << call;
        EXPECT_EQ(call.find("pass-word-1"), std::string::npos) << call;
    }
    // Shows that a click was indeed stored, so the search in the parameters below is not passed by
    // an empty object.
    EXPECT_EQ(SavedButton(), "登录");
    EXPECT_EQ(InnerAnalysis::TempParams().dump().find("pass-word-1"), std::string::npos);
}

TEST_F(NewLoginViewTest, TheConsentGateKeepsTheLastActionAndRunsItOnAgree) {
    Open({4, 7});
    EXPECT_FALSE(Visible("NewLoginView/AgreeAlert"));
    // Valid input, so the login gets past the phone and code checks and the consent alone holds it
    // back.
    Fill("13800000000", "2468", false);
    ClearEvents();
    Click("NewLoginView/Login");
    EXPECT_TRUE(Visible("NewLoginView/AgreeAlert"));
    Click("NewLoginView/AgreeAlert/Box/Cancel");
    Click("NewLoginView/CodeRow/Send");
    Click("NewLoginView/AgreeAlert/Box/Cancel");
    // The third held action, after two that were cancelled. Each click is reported before its
    // prompt opens, so the expected events run click, page, cancel, and a held click still counts
    // as a click.
    Click("NewLoginView/Others/Apple");  // the last one waits
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "button_click 验证码登录/登录", "page_show 其他登录隐私协议",
                            "button_click 其他登录隐私协议/取消", "button_click 验证码登录/发送验证码",
                            "page_show 其他登录隐私协议", "button_click 其他登录隐私协议/取消",
                            "button_click 验证码登录/Apple登录", "page_show 其他登录隐私协议"}));
    ClearEvents();
    // Agreeing sets the toggle, closes the prompt and runs the waiting action without another
    // click. Just the Apple login, id 4, may come out, not the earlier login or code request.
    Click("NewLoginView/AgreeAlert/Box/Ok");
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(4,true)"});
    EXPECT_TRUE(Page().agreeToggle->IsOn());
    EXPECT_FALSE(Visible("NewLoginView/AgreeAlert"));
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 其他登录隐私协议/同意"});
    // The prompt is already closed; calling the action again shows that the stored one was dropped
    // when it ran. Otherwise Apple would be started a second time.
    Page().AgreeAlertOkAction();
    EXPECT_EQ(calls_.size(), 1u) << "the action ran once";

    // The agreement above left the toggle on, so it has to be taken back before the gate can close
    // again.
    Consent(false);
    calls_.clear();
    Click("NewLoginView/Others/WeChat");
    ClearEvents();
    Click("NewLoginView/AgreeAlert/Box/Cancel");
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(Page().agreeToggle->IsOn());
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 其他登录隐私协议/取消"});
    // The phone typed at the start is still in its field, so the request passes the phone check
    // and stops at the consent. Agreeing must then run this request, since the cancel discarded
    // the WeChat login.
    Click("NewLoginView/CodeRow/Send");
    EXPECT_TRUE(Visible("NewLoginView/AgreeAlert")) << "the prompt opens again";
    Click("NewLoginView/AgreeAlert/Box/Ok");
    EXPECT_EQ(calls_, std::vector<std::string>{"SendCode(13800000000,1,1)"}) << "not the cancelled WeChat login";
}

TEST_F(NewLoginViewTest, ProvidersReportTheirClickAndWeChatWithSyncOpensTheSyncPage) {
    const struct {
        const char* button;
        std::string label;
        int id;
    } providers[] = {{"Apple", "Apple登录", 4}, {"WeChat", "微信登录", 7}, {"QQ", "QQ登录", 8},
                     {"TapTap", "TapTap登录", 10}, {"Douyin", "抖音登录", 14}};
    Open({4, 7, 8, 10, 14});
    Consent(true);
    // The same three things hold for each provider: one handler call with its id, one click event
    // with its label, and the label stored as the type. The lists are cleared per round so that
    // each round is judged alone.
    for (const auto& p : providers) {
        SCOPED_TRACE(p.button);
        calls_.clear();
        ClearEvents();
        Click(std::string("NewLoginView/Others/") + p.button);
        EXPECT_EQ(calls_, std::vector<std::string>{"Provider(" + std::to_string(p.id) + ",true)"});
        EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/" + p.label});
        EXPECT_EQ(SavedPostData(), R"({"type":")" + p.label + R"("})");
    }
    // The changed server items need a new window, and the frame lets the old one go before the
    // next opens.
    ui_.Close();
    Frames(1);
    // Only the first WeChat item counts, enabled or not.
    auto config = std::make_shared<Core::AppServerConfig>();
    // The first entry with id 7 has the sync flag and the second does not. The click leads to the
    // sync page without a handler call, so it is the first entry that decided.
    config->AuthItems = {{7, false, true}, {7, true, false}, {4, true, false}};
    configuration_->serverConfig = config;
    OpenOn();
    Consent(true);
    calls_.clear();
    Click("NewLoginView/Others/WeChat");
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Controller().CurrentPage().PageState, UILoginPageState::MiniGameSyncPage);
    EXPECT_EQ(Controller().CurrentPage().Extra, "WeChat");
    EXPECT_FALSE(Visible("NewLoginView"));
    EXPECT_FALSE(Visible("NewLoginView/Others/WeChat")) << "a disabled item shows no button";
}

TEST_F(NewLoginViewTest, TheServerItemsDecideTheOtherLoginWays) {
    const struct {
        const char* name;
        std::vector<int> enabled, disabled;
        std::vector<std::string> shown;
    } cases[] = {
        {"password alone: the switch", {15}, {}, {"Others", "Others/PwdSwitch"}},
        {"no items: the empty row", {}, {}, {"Others"}},
        {"disabled items", {}, {4, 7, 13}, {"Others"}},
        {"overseas ways show nothing here", {1, 2, 3, 5, 6, 9, 11}, {}, {"Others"}},
        {"every way, in the row's order", {15, 14, 10, 8, 7, 4, 13}, {},
         {"Others", "Others/Carrier", "Others/Apple", "Others/WeChat", "Others/QQ", "Others/TapTap",
          "Others/Douyin", "Others/PwdSwitch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->SetItems(c.enabled, c.disabled);
        OpenOn();
        std::vector<std::string> shown;
        // The names are tried in a fixed order, so the result does not depend on the order in
        // which the server lists its items. The last case gives them in a different order on
        // purpose.
        for (const char* n : {"Others", "Others/Carrier", "Others/Apple", "Others/WeChat", "Others/QQ",
                              "Others/TapTap", "Others/Douyin", "Others/PwdSwitch"})
            if (Object(std::string("NewLoginView/") + n)->ActiveSelf())
                shown.push_back(n);
        EXPECT_EQ(shown, c.shown);
        // The row is checked in a fresh window per case, so no button can be left over from the
        // items before.
        ui_.Close();
        Frames(1);
    }
    configuration_->serverConfig = nullptr;
    OpenOn();
    EXPECT_TRUE(Visible("NewLoginView/Others")) << "without a configuration too";
}

TEST_F(NewLoginViewTest, TheAutomaticCarrierLoginRunsOncePerWindowAndThePageComesBack) {
    Open({13, 15});
    // Opening alone starts the login, with false because no button was clicked, and the page steps
    // aside for it.
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(13,false)"});
    EXPECT_FALSE(Visible("NewLoginView"));
    EXPECT_EQ(SavedButton(), "手机号一键登录");
    EXPECT_EQ(SavedPostData(), R"({"type":"手机号一键登录"})");
    EXPECT_EQ(Events(), std::vector<std::string>{"page_show 验证码登录"}) << "the click is saved, not sent";

    auto& center = Core::NotificationCenter::Default();
    const struct {
        std::string name;
        // Whether the page shows after the post. The page starts hidden and the values alternate,
        // so each post has to change something, and one that is ignored fails at its own entry.
        bool visible;
    } posts[] = {{MoblieCarrierHelper::NotificationLoginPageClosedKey, true},
                 {MoblieCarrierHelper::NotificationLoginPageEnterKey, false},
                 {MoblieCarrierHelper::NotificationSwitchOtherLoginKey, true},
                 {LoginService::NotificationWillInnerLoginKey.Identifier, false},
                 {LoginService::NotificationInnerLoginFailureKey.Identifier, true},
                 {LoginService::NotificationWillInnerLoginKey.Identifier, false},
                 {LoginService::NotificationUserLoginFailureKey.Identifier, true}};
    // Typed while the page is hidden; the text has to outlast all the hiding and showing below.
    Type(kPhone, "13800000000");
    for (const auto& p : posts) {
        SCOPED_TRACE(p.name);
        center.Post(p.name);
        EXPECT_EQ(Visible("NewLoginView"), p.visible) << "at once on the main thread";
    }
    EXPECT_EQ(Field(kPhone).GetText(), "13800000000") << "hidden without clearing";

    // Hides the page again, so that the post from the thread has something to change.
    center.Post(LoginService::NotificationWillInnerLoginKey.Identifier);
    // The join makes sure that the post is over before the next check. A page that is still hidden
    // then means that the change was queued, not that the thread was slow, and the following frame
    // has to carry it out.
    std::thread([&] { center.Post(MoblieCarrierHelper::NotificationLoginPageClosedKey); }).join();
    EXPECT_FALSE(Visible("NewLoginView")) << "a worker's post waits for the next frame";
    Frames(1);
    EXPECT_TRUE(Visible("NewLoginView"));

    // Leaving for the password login page and coming back shows the selection page anew in the
    // same window. The carrier login must not start again, so the one recorded call stays the only
    // one.
    OpenOn(LoginUIPage::PwdLoginPage(""));
    OpenOn(LoginUIPage::SelectPage());
    EXPECT_EQ(calls_.size(), 1u) << "once per window";

    ui_.Close();
    Frames(1);
    // The posts come from another thread after the window was destroyed, and two frames give
    // anything still queued its chance to run. Neither may reach the old page or bring a window
    // back.
    std::thread([&] {
        center.Post(MoblieCarrierHelper::NotificationLoginPageClosedKey);
        center.Post(LoginService::NotificationUserLoginFailureKey.Identifier);
    }).join();
    Frames(2);
    EXPECT_TRUE(P().FindRoots(LoginUI::kObjectName).empty()) << "nothing runs after the window closed";
    calls_.clear();
    // The once-only rule belongs to the window and not to the process: the same items start the
    // login again after a reopening.
    OpenOn();
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(13,false)"}) << "a new window starts it again";
}

TEST_F(NewLoginViewTest, WithoutTheCarrierItemTheLoginNotificationsLeaveThePage) {
    // Item 13 is absent, so no carrier login starts and the page is visible from the beginning.
    Open({15});
    for (const auto* key : {&LoginService::NotificationWillInnerLoginKey, &LoginService::NotificationUserLoginFailureKey})
        Core::NotificationCenter::Default().Post(key->Identifier);
    EXPECT_TRUE(Visible("NewLoginView"));
    EXPECT_TRUE(calls_.empty());
    // The sync page's post: a provider login at once.
    Core::NotificationCenter::Default().Post(Controller().NotificationKey_AuthProvider,
                                             Core::NotificationPayload(LoginOptionsPtr(std::make_shared<OptionWeChatLogin>())));
    // The consent was never given in this test, and still no prompt holds the login back: a posted
    // login goes directly to the handler.
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(7,true)"});
}

TEST_F(NewLoginViewTest, TheCarrierButtonSkipsTheConsentAndHidesThePage) {
    configuration_->SetItems({13});
    OpenOn();
    // Opening with item 13 started the automatic login and hid the page. This post brings it back,
    // so that there is a button to click.
    Core::NotificationCenter::Default().Post(MoblieCarrierHelper::NotificationLoginPageClosedKey);
    // Removes the automatic Provider(13,false), so the list shows the click's own call, which
    // differs by its true.
    calls_.clear();
    ClearEvents();
    Click("NewLoginView/Others/Carrier");
    EXPECT_EQ(calls_, std::vector<std::string>{"Provider(13,true)"});
    // The toggle was never set. Where another login way would open the prompt here, the carrier
    // login goes ahead and hides the page.
    EXPECT_FALSE(Visible("NewLoginView/AgreeAlert"));
    EXPECT_FALSE(Visible("NewLoginView"));
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/手机号一键登录"});
}

TEST_F(NewLoginViewTest, TheLoginButtonFollowsTheRawTextsEveryFrame) {
    // The button is on when both fields of the current mode hold text, untrimmed, so two single
    // spaces are enough. The field of the other mode does not count: in code mode "1" with
    // password "p" leaves it off, and so does "a" with code "2" in password mode.
    const struct {
        bool password;
        std::string phone, code, pwd;
        bool interactable;
    } cases[] = {
        {false, "", "", "", false},      {false, "1", "", "p", false}, {false, "", "1", "", false},
        {false, " ", " ", "", true},     {false, "1", "2", "", true},  {true, "a", "2", "", false},
        {true, "a", "", " ", true},      {true, "", "", "p", false},
    };
    Open({15});
    for (const auto& c : cases) {
        if (c.password != PasswordMode())
            Page().OnPwdOrCodeSwitchAction();
        // Each text is set in each case, empty ones too, so nothing typed for the case before can
        // keep the button on.
        Type(kPhone, c.phone);
        Type(kCode, c.code);
        Type(kPassword, c.pwd);
        // The state is worked out once per frame, so without a frame the check would see the
        // result for the previous texts.
        Frames(1);
        EXPECT_EQ(Interactable("NewLoginView/Login"), c.interactable)
            << c.password << " [" << c.phone << "] [" << c.code << "] [" << c.pwd << "]";
    }
}

TEST_F(NewLoginViewTest, TheSwitchAndCloseChangeModesAndHideKeepsThePassword) {
    Open({15});
    auto placeholder = [this](const char* field) {
        return Object(std::string(field) + "/Placeholder")->GetComponent<platform::ui::Text>()->text;
    };
    EXPECT_EQ(placeholder(kPhone), "手机号注册/登录");
    // The limits of code mode: 11 for the phone and 6 for the code. Password mode sets the phone's
    // to 0, which means no limit, because the same field then takes an account name.
    EXPECT_EQ(Field(kPhone).characterLimit, 11);
    EXPECT_EQ(Field(kCode).characterLimit, 6);
    ClearEvents();
    Click("NewLoginView/Others/PwdSwitch");
    EXPECT_TRUE(PasswordMode());
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/切换为密码登录"});
    // The stored type names the mode being left, while the event's label names the one being
    // entered. The switch back below stores the password mode in the same way.
    EXPECT_EQ(SavedPostData(), R"({"type":"验证码登录"})");
    EXPECT_EQ(placeholder(kPhone), "请输入账号");
    EXPECT_EQ(placeholder(kPassword), "请输入密码");
    EXPECT_EQ(Field(kPhone).characterLimit, 0);
    EXPECT_EQ(Field(kPhone).keyboardType, platform::ui::KeyboardType::Default);
    EXPECT_FALSE(Visible("NewLoginView/CodeRow"));
    EXPECT_TRUE(Visible("NewLoginView/PwdRow"));
    EXPECT_FALSE(Visible("NewLoginView/Agree"));
    EXPECT_FALSE(Visible("NewLoginView/Others"));

    ClearEvents();
    // In password mode Close is a way back and not an end: no CloseUI, no event, and the keyboard
    // and rows of code mode return.
    Click("NewLoginView/Close");
    EXPECT_FALSE(PasswordMode()) << "close in password mode returns to code mode";
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Visible("NewLoginView/CodeRow"));
    EXPECT_TRUE(Visible("NewLoginView/Agree"));
    EXPECT_EQ(Field(kPhone).keyboardType, platform::ui::KeyboardType::PhonePad);

    // The first switch only leads into password mode, and its event is dropped before the second.
    // Both are called directly because the switch button is hidden in password mode.
    Page().OnPwdOrCodeSwitchAction();
    ClearEvents();
    Page().OnPwdOrCodeSwitchAction();
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/切换为验证码登录"});
    EXPECT_EQ(SavedPostData(), R"({"type":"密码登录"})");

    Type(kPhone, "13800000000");
    Type(kCode, "2468");
    Type(kPassword, "secret");
    // Another page in between hides this one and shows it again. That empties phone and code but
    // keeps the password.
    OpenOn(LoginUIPage::PwdLoginPage(""));
    OpenOn(LoginUIPage::SelectPage());
    EXPECT_EQ(Field(kPhone).GetText(), "");
    EXPECT_EQ(Field(kCode).GetText(), "");
    EXPECT_EQ(Field(kPassword).GetText(), "secret");

    ClearEvents();
    // The two switches above ended in code mode, so this time Close asks the handler to close the
    // window and reports the click.
    Click("NewLoginView/Close");
    EXPECT_EQ(calls_, std::vector<std::string>{"CloseUI"});
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/关闭"});
}

TEST_F(NewLoginViewTest, TheSendCodeButtonReportsFirstAndSendsThePhoneAsTyped) {
    Open({15});
    Consent(true);
    ClearEvents();
    // Ten digits, one short. The click is reported although the check then refuses the phone, so
    // the report does not depend on valid input.
    Type(kPhone, "1380000000");
    Click("NewLoginView/CodeRow/Send");
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/发送验证码"});
    EXPECT_EQ(Toasts(), std::vector<std::string>{"second 请正确填写手机号"});
    EXPECT_TRUE(Visible("NewLoginView/PhoneRow/Tips"));
    EXPECT_TRUE(calls_.empty());
    // Typed in password mode (no limit), sent from code mode untrimmed.
    Page().SwitchPasswordPageStyle();
    // Eleven digits between two spaces make 13 characters, more than code mode lets a user type.
    // Password mode accepts them, and the switch back does not cut the text, so the request shows
    // the spaces unchanged, where the login would have trimmed them.
    Type(kPhone, " 13800000000 ");
    Page().SwitchCodePageStyle();
    Click("NewLoginView/CodeRow/Send");
    EXPECT_EQ(calls_, std::vector<std::string>{"SendCode( 13800000000 ,1,1)"});
}

TEST_F(NewLoginViewTest, FocusDecorationsAndThePasswordRowNeverShowsItsError) {
    Open({15});
    // The decorations a row shows: "normal", "normal+selected" or "normal+tips".
    auto shown = [this](const std::string& row) {
        std::string out;
        // The fixed order of the names gives each combination a single spelling, so a text
        // comparison is enough.
        for (const char* d : {"Normal", "Selected", "Tips"})
            if (Visible("NewLoginView/" + row + "/" + d))
                out += (out.empty() ? "" : "+") + std::string(d);
        return out;
    };
    // The steps build on each other: each deselection has to undo the selection just before it,
    // and Normal stays visible throughout.
    const struct {
        void (SDKUINewLoginView::*action)();
        const char* row;
        const char* decorations;
    } steps[] = {{&SDKUINewLoginView::OnPhoneInputFieldSelected, "PhoneRow", "Normal+Selected"},
                 {&SDKUINewLoginView::OnPhoneInputFieldDeselected, "PhoneRow", "Normal"},
                 {&SDKUINewLoginView::OnCodeInputFieldSelected, "CodeRow", "Normal+Selected"},
                 {&SDKUINewLoginView::OnCodeInputFieldDeselected, "CodeRow", "Normal"}};
    for (const auto& s : steps) {
        (Page().*s.action)();
        EXPECT_EQ(shown(s.row), s.decorations) << s.row;
    }
    Page().OnPwdOrCodeSwitchAction();
    Page().OnPwdInputFieldSelected();
    EXPECT_EQ(shown("PwdRow"), "Normal+Selected");
    // With the password left empty the login button remains off, so the click below cannot reach a
    // check that would mark the row.
    Fill("someone", "", true);
    Click("NewLoginView/Login");  // not interactable: nothing
    Page().OnPwdInputFieldDeselected();
    EXPECT_EQ(shown("PwdRow"), "Normal");
}

}  // namespace

namespace {

// The page in code mode with the agreement sentence's blue links, drawn
// with the real font at 960x540 (rewrite: QUORVEL_UPDATE_GOLDEN=1
// build/ci/test_sdk_account --gtest_filter='*Golden*').
class MainlandGolden : public accounttest::MainlandFixture {
protected:
    void SetUp() override {
        MainlandFixture::SetUp();
        // The screen is created after the base fixture's set-up and released before its tear-down,
        // so it exists only while the fixture's window environment does. The optional makes that
        // order possible; a plain member would outlive the tear-down.
        screen_.emplace();
    }
    void TearDown() override {
        screen_.reset();
        MainlandFixture::TearDown();
    }
    std::optional<testsupport::GoldenScreen> screen_;
};

TEST_F(MainlandGolden, CodeModeWithTheAgreementLinks) {
    // Item 13 is left out on purpose: the automatic carrier login would hide the page on opening,
    // and the picture would not show it.
    configuration_->SetItems({4, 7, 8, 10, 14, 15});
    OpenOn();
    // Lets what is refreshed per frame, such as the login button's state, settle before the
    // picture is taken.
    Frames(2);
    testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, "mainland_code_mode");
}

}  // namespace
