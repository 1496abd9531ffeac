/*
 * Drives a login page that switches one shared account field between SMS code and password entry.
 * Init hooks up notifications and buttons and reads the server's login items; FirstShow then puts
 * the page in code mode and may start the carrier login from the flag Init left. The mode itself
 * is stored on the login button's component, which also decides whether the button can be pressed.
 * The code login, the SMS request and the five third-party buttons go through ShowAgreeAlertView,
 * which runs them at once or parks one in _agreeOkAction until AgreeAlertOkAction.
 */
#include "sdk/account/ui/SDKUINewLoginView.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/LoginService.h"
#include "sdk/account/MoblieCarrierHelper.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/UiThread.h"

namespace Quorvel::Sdk::Account {
using namespace PageWidgets;

namespace {

constexpr const char* kCarrierLabel = "手机号一键登录";

// {"type": label} or {"account": account}, compact.
std::string PostData(const char* key, const std::string& value) {
    // The value can be text the user typed, so invalid UTF-8 is replaced instead of making dump
    // throw. An indent of -1 keeps it on one line: key "account" with value "abc" gives
    // {"account":"abc"}.
    return platform::OrderedJson{{key, value}}.dump(-1, ' ', false,
                                                   platform::OrderedJson::error_handler_t::replace);
}

// Untrimmed text; a missing field reads as empty, which keeps the login button disabled in
// Refresh.
std::string RawText(const platform::ComponentRef<platform::ui::InputField>& field) {
    const auto* f = field.Get();
    return f ? f->GetText() : std::string();
}

// The field's first text label (its placeholder), inactive ones included.
void SetFirstLabel(const platform::ComponentRef<platform::ui::InputField>& field, const char* text) {
    if (auto* f = field.Get())
        if (auto* label = f->Owner().GetComponentInChildren<platform::ui::Text>(true))
            label->text = text;
}

// The row a field lies in: its parent object.
void SetRowShown(const platform::ComponentRef<platform::ui::InputField>& field, bool shown) {
    // Switching the parent instead of the field takes along whatever else lies in the row.
    if (auto* f = field.Get())
        if (auto* row = f->Owner().Parent())
            row->SetActive(shown);
}

struct LinkInfo {
    const char* name;  // the analytics name
    AgreementPage page;
};

const LinkInfo* FindLink(const std::string& link) {
    // Static, so the pointer handed out stays valid after the call.
    static const std::pair<const char*, LinkInfo> links[] = {
        {"#usage", {"用户协议", AgreementPage::TermsOfUse}},
        {"#privacy", {"隐私协议", AgreementPage::PrivacyProtocol}},
        {"#child", {"儿童隐私协议", AgreementPage::ChildProtocol}},
    };
    // The match is exact and case-sensitive. An unknown link gives null, and both click handlers
    // then open nothing.
    for (const auto& [id, info] : links)
        if (link == id)
            return &info;
    return nullptr;
}

}  // namespace

void SDKUINewLoginButton::Awake() {
    button = Owner().GetComponent<platform::ui::Button>();
    buttonText = Owner().GetComponentInChildren<platform::ui::Text>(true);
}

// Polls the texts instead of listening for changes, so a mode switch or a cleared field shows on
// the button at the next frame. Lengths are not judged here: a one-character phone and code enable
// the button, and OnCommitForm then refuses them.
void SDKUINewLoginButton::Refresh() {
    auto* b = button.Get();
    if (!b)
        return;
    // Only the field of the current mode counts; text left in the other mode's hidden field does
    // not enable the button.
    const std::string second = IsPasswordLogin ? RawText(passwordInputField) : RawText(codeInputField);
    b->interactable = !RawText(phoneInputField).empty() && !second.empty();
}

// The normal mark stays on in all three states, with selected or tips shown on top of it. Focus
// and Error both start from here, so those two are not shown together.
void SDKUINewLoginView::Row::Reset() const {
    SetShown(normal, true);
    SetShown(selected, false);
    SetShown(tips, false);
}

void SDKUINewLoginView::Row::Focus() const {
    Reset();
    SetShown(selected, true);
}

void SDKUINewLoginView::Row::Error() const {
    Reset();
    SetShown(tips, true);
}

namespace {

using PageRef = platform::ComponentRef<SDKUINewLoginView>;

// A notification handler for any thread: `step` runs on the page on the main
// thread (at once there, else at the next frame), nothing once it is gone.
std::function<void()> OnPage(PageRef page, void (*step)(SDKUINewLoginView&)) {
    return [page, step] {
        // The page reference is resolved inside the step, not when the notification arrives,
        // because the page can go away between the two.
        UiThread::Run([page, step] {
            if (auto* view = page.Get())
                step(*view);
        });
    };
}

// Only switches the object off. Hide() would also empty the phone and code fields, so going
// through it would lose what the user typed before ShowPage brings the page back.
void HidePage(SDKUINewLoginView& view) {
    view.Owner().SetActive(false);
}

void ShowPage(SDKUINewLoginView& view) {
    view.Show();
}

}  // namespace

void SDKUINewLoginView::Init() {
    auto& center = Core::NotificationCenter::Default();
    const PageRef self(this);  // made here, on the main thread
    // The page steps aside while the carrier's login page is up, and returns when that page closes
    // or the user asks for another way to log in.
    center.AddObserver(observer_, MoblieCarrierHelper::NotificationLoginPageEnterKey, OnPage(self, HidePage));
    center.AddObserver(observer_, MoblieCarrierHelper::NotificationLoginPageClosedKey, OnPage(self, ShowPage));
    center.AddObserver(observer_, MoblieCarrierHelper::NotificationSwitchOtherLoginKey, OnPage(self, ShowPage));
    // The payload is the option itself (the sync page posts it); anything
    // else starts nothing.
    center.AddObserver(observer_, AuthProviderKey().Identifier,
                       Core::NotificationCenter::Handler([self](const Core::NotificationPayload& payload) {
                           // The pointer form of any_cast gives null for a payload of another type
                           // instead of throwing. The option is copied out here because the
                           // payload is only a reference, while the step below may run a frame
                           // later.
                           const auto* posted = std::any_cast<LoginOptionsPtr>(&payload);
                           LoginOptionsPtr option = posted ? *posted : nullptr;
                           UiThread::Run([self, option] {
                               auto* view = self.Get();
                               auto* handler = view ? view->Handler() : nullptr;
                               if (handler && option)
                                   handler->LoginWithProviderOptions(option, true);
                           });
                       }));

    // Has to exist before the buttons are bound, because OnCommitForm and OnSendCodeButton show
    // their warnings through it.
    toastUI = std::make_shared<ToastUI>();
    SetPhoneField(true);
    if (auto* code = codeInputField.Get()) {
        code->characterLimit = 6;
        code->keyboardType = platform::ui::KeyboardType::NumberPad;
    }
    Bind(sendCodeButton, [this] { OnSendCodeButton(); });
    Bind(commitButton, [this] { OnCommitForm(); });
    Bind(phoneLoginButton, [this] { OnMoblieCarrierSignInAction(); });
    // Besides the buttons this sets autoCarrierLogin, which FirstShow reads, so it belongs in Init
    // and not in a later step.
    ResetOtherLoginButtons();
}

void SDKUINewLoginView::DeInit() {
    auto& center = Core::NotificationCenter::Default();
    // Keep this list in step with the AddObserver calls in Init and ObserveLoginOutcome. The three
    // LoginService names were added only if FirstShow went on to the automatic carrier login.
    for (const std::string& name :
         {std::string(MoblieCarrierHelper::NotificationLoginPageEnterKey),
          std::string(MoblieCarrierHelper::NotificationLoginPageClosedKey),
          std::string(MoblieCarrierHelper::NotificationSwitchOtherLoginKey),
          AuthProviderKey().Identifier,
          LoginService::NotificationWillInnerLoginKey.Identifier,
          LoginService::NotificationInnerLoginFailureKey.Identifier,
          LoginService::NotificationUserLoginFailureKey.Identifier})
        center.RemoveObserver(observer_, name);
    // The click actions capture this page, so they must come off while it still exists.
    UnbindAll({&sendCodeButton, &commitButton, &phoneLoginButton});
}

void SDKUINewLoginView::FirstShow() {
    InnerAnalysis::ReportPageShow(PageName);
    SwitchCodePageStyle();
    if (!autoCarrierLogin)
        return;
    // Cleared before the attempt, so another pass through here would not start the carrier login a
    // second time.
    autoCarrierLogin = false;
    // Has to come before the login request: the page hides itself below, and a failure
    // notification is one of the things that bring it back.
    ObserveLoginOutcome();
    InnerAnalysis::SaveReportButtonClick(PageName, kCarrierLabel, PostData("type", kCarrierLabel));
    HidePage(*this);
    // The automatic attempt passes false as the second argument, where the logins started by a tap
    // pass true.
    if (auto* h = Handler())
        h->LoginWithProviderOptions(std::make_shared<OptionMoblieCarrierLogin>(), false);
}

// Hides the page when an inner login is about to start and shows it again on either kind of
// failure. Success has no handler here, so the page then stays hidden.
void SDKUINewLoginView::ObserveLoginOutcome() {
    auto& center = Core::NotificationCenter::Default();
    const PageRef self(this);
    center.AddObserver(observer_, LoginService::NotificationWillInnerLoginKey, OnPage(self, HidePage));
    center.AddObserver(observer_, LoginService::NotificationInnerLoginFailureKey, OnPage(self, ShowPage));
    center.AddObserver(observer_, LoginService::NotificationUserLoginFailureKey, OnPage(self, ShowPage));
}

// Init and DeInit both take the name from here. Without a controller the key is built from the
// constant, so there is a name to observe and remove in either case.
Core::NotificationKey<LoginOptionsPtr> SDKUINewLoginView::AuthProviderKey() const {
    const auto* controller = Controller();
    return controller ? controller->NotificationKey_AuthProvider
                      : Core::NotificationKey<LoginOptionsPtr>(SDKUILoginController::kAuthProviderKey);
}

void SDKUINewLoginView::Show() {
    SDKUILoginBase::Show();
}

void SDKUINewLoginView::Hide() {
    Clear(phoneInputField);
    Clear(codeInputField);
    SDKUILoginBase::Hide();
}

SDKUINewLoginButton* SDKUINewLoginView::LoginButton() const {
    auto* button = commitButton.Get();
    return button ? button->Owner().GetComponent<SDKUINewLoginButton>() : nullptr;
}

// With no commit button, or none carrying the component, the page counts as being in code mode and
// SetIsPasswordPage changes nothing.
bool SDKUINewLoginView::IsPasswordPage() const {
    const auto* button = LoginButton();
    return button && button->IsPasswordLogin;
}

void SDKUINewLoginView::SetIsPasswordPage(bool value) {
    if (auto* button = LoginButton())
        button->IsPasswordLogin = value;
}

void SDKUINewLoginView::ResetOtherLoginButtons() {
    const struct {
        int id;
        const platform::ComponentRef<platform::ui::Button>* button;
    } ways[] = {{OptionMoblieCarrierLogin().Id(), &phoneLoginButton}, {OptionAppleLogin().Id(), &appleLoginButton},
                {OptionWeChatLogin().Id(), &wechatLoginButton},       {OptionQQLogin().Id(), &qqLoginButton},
                {OptionTapTapLogin().Id(), &tapTapLoginButton},       {OptionDouyinLogin().Id(), &douyinLoginButton},
                {OptionPasswordLogin().Id(), &pwdSwitchButton}};
    // Everything is hidden first, so a missing server config or a disabled item leaves its button
    // hidden. With WeChat enabled and QQ disabled, for example, the loop below shows the WeChat
    // button and the container, and QQ stays off.
    SetShown(otherLoginContaniner, false);
    for (const auto& way : ways) SetShown(*way.button, false);
    const auto serverConfig = LoginPages::ServerConfig();
    if (!serverConfig)
        return;
    for (const auto& item : serverConfig->AuthItems) {
        if (!item.Enable)
            continue;
        // The server's category is turned into an option, whose id is then looked up in the table.
        // An id without an entry shows nothing, and a repeated one just shows the same button
        // again.
        const int id = LoginOptions::From(item.Category)->Id();
        for (const auto& way : ways) {
            if (way.id != id)
                continue;
            SetShown(*way.button, true);
            SetShown(otherLoginContaniner, true);
            // Compared by address, since the table points at this page's own members. An enabled
            // carrier item also arms the automatic login.
            if (way.button == &phoneLoginButton)
                autoCarrierLogin = true;
        }
    }
}

// Both modes share this field, so each switch has to set limit and keyboard again; otherwise an
// account name would still be held to the phone number's 11 characters.
void SDKUINewLoginView::SetPhoneField(bool codeMode) {
    if (auto* phone = phoneInputField.Get()) {
        phone->characterLimit = codeMode ? 11 : 0;
        phone->keyboardType = codeMode ? platform::ui::KeyboardType::PhonePad : platform::ui::KeyboardType::Default;
    }
}

// Sets back what SwitchPasswordPageStyle changes, apart from the password placeholder, whose row
// is hidden here. It can therefore be called from either mode, as FirstShow and
// OnCancelLoginAction do. Neither switch clears typed text.
void SDKUINewLoginView::SwitchCodePageStyle() {
    SetPhoneField(true);
    SetFirstLabel(phoneInputField, "手机号注册/登录");
    SetRowShown(codeInputField, true);
    SetRowShown(pwdInputField, false);
    SetIsPasswordPage(false);
    SetShown(agreeContainer, true);
    SetShown(otherLoginContaniner, true);
}

// The agreement row goes away in this mode, which matches OnCommitForm: its password branch sends
// the login without asking for consent.
void SDKUINewLoginView::SwitchPasswordPageStyle() {
    SetPhoneField(false);
    SetFirstLabel(phoneInputField, "请输入账号");
    SetRowShown(codeInputField, false);
    SetRowShown(pwdInputField, true);
    SetFirstLabel(pwdInputField, "请输入密码");
    SetIsPasswordPage(true);
    SetShown(agreeContainer, false);
    SetShown(otherLoginContaniner, false);
}

// The report's button name is the mode being entered, while its type is the mode being left. From
// the code page that is "切换为密码登录" with type "验证码登录".
void SDKUINewLoginView::OnPwdOrCodeSwitchAction() {
    if (IsPasswordPage()) {
        InnerAnalysis::ReportButtonClick(PageName, "切换为验证码登录", PostData("type", "密码登录"), true);
        SwitchCodePageStyle();
    } else {
        InnerAnalysis::ReportButtonClick(PageName, "切换为密码登录", PostData("type", "验证码登录"), true);
        SwitchPasswordPageStyle();
    }
}

void SDKUINewLoginView::OnCommitForm() {
    const std::string account = LoginPages::TrimmedText(phoneInputField.Get());
    // The password branch leaves before the length checks, which apply only to a phone number and
    // an SMS code.
    if (IsPasswordPage()) {
        const std::string password = LoginPages::TrimmedText(pwdInputField.Get());
        InnerAnalysis::ReportButtonClick(PageName, "登录", PostData("account", account), true);
        if (auto* h = Handler())
            h->LoginWithPassword(account, password);
        return;
    }
    const std::string code = LoginPages::TrimmedText(codeInputField.Get());
    // Ten characters or fewer are too short: a ten-digit number is refused, an eleven-digit one
    // passes. The length is taken after trimming, so surrounding spaces do not help.
    if (platform::Utf16Length(account) <= 10) {
        PhoneRow().Error();
        toastUI->ShowWarning(kPhoneToast, LoginPages::kToastSeconds);
        return;
    }
    // Checked after the phone, so when both are wrong only the phone row is marked and one toast
    // appears. Three characters are refused, four pass.
    if (platform::Utf16Length(code) <= 3) {
        CodeRow().Error();
        toastUI->ShowWarning(kCodeToast, LoginPages::kToastSeconds);
        return;
    }
    InnerAnalysis::ReportButtonClick(PageName, "登录", PostData("account", account), true);
    // Account and code are copied into the action, so a login confirmed later in the prompt uses
    // the values from this press.
    ShowAgreeAlertView([this, account, code] {
        if (auto* h = Handler())
            h->LoginWithCode(account, code);
    });
}

void SDKUINewLoginView::OnSendCodeButton() {
    // Reported before the length check, so refused presses count too, unlike in OnCommitForm.
    InnerAnalysis::ReportButtonClick(PageName, "发送验证码", "", false);
    if (platform::Utf16Length(LoginPages::TrimmedText(phoneInputField.Get())) <= 10) {
        PhoneRow().Error();
        toastUI->ShowWarning(kPhoneToast, LoginPages::kToastSeconds);
        return;
    }
    ShowAgreeAlertView([this, phone = RawText(phoneInputField)] {
        if (auto* h = Handler())
            h->SendVerificationCode(phone, CodeCategory::Phone, CodeAction::Login,
                                    QVSmsCodeButtonTimerHandler::StatusAction(timerHandler, false));
    });
}

void SDKUINewLoginView::ShowAgreeAlertView(std::function<void()> action) {
    // A missing toggle counts as no consent and leads to the prompt. With consent given, the
    // action runs inside this call and nothing is stored.
    if (auto* toggle = agreeToggle.Get(); toggle && toggle->IsOn()) {
        action();
        return;
    }
    _agreeOkAction = std::move(action);
    SetShown(agreeAlertView, true);
    InnerAnalysis::ReportPageShow(kAgreePageName);
}

void SDKUINewLoginView::AgreeAlertOkAction() {
    InnerAnalysis::ReportButtonClick(kAgreePageName, "同意", "", false);
    // Turning the toggle on records the consent, so later actions run without the prompt.
    if (auto* toggle = agreeToggle.Get())
        toggle->SetIsOn(true);
    SetShown(agreeAlertView, false);
    // The member is emptied before the action runs, so one consent runs it once, and the action
    // can itself store a new one without it being wiped afterwards.
    if (auto action = std::exchange(_agreeOkAction, nullptr))
        action();
}

// The toggle is left as it is, so the next gated action asks again.
void SDKUINewLoginView::AgreeAlertCancelAction() {
    InnerAnalysis::ReportButtonClick(kAgreePageName, "取消", "", false);
    SetShown(agreeAlertView, false);
}

// The press is reported before consent is asked, so it counts even when the user declines the
// prompt.
void SDKUINewLoginView::SignInWith(const char* label, LoginOptionsPtr option) {
    InnerAnalysis::ReportButtonClick(PageName, label, PostData("type", label), true);
    ShowAgreeAlertView([this, option = std::move(option)] {
        if (auto* h = Handler())
            h->LoginWithProviderOptions(option, true);
    });
}

void SDKUINewLoginView::OnAppleSignInAction() {
    SignInWith("Apple登录", std::make_shared<OptionAppleLogin>());
}

void SDKUINewLoginView::OnWeChatSignInAction() {
    constexpr const char* label = "微信登录";
    InnerAnalysis::ReportButtonClick(PageName, label, PostData("type", label), true);
    ShowAgreeAlertView([this] {
        const LoginOptionsPtr option = std::make_shared<OptionWeChatLogin>();
        // Looked up inside the action, so the config in force after consent decides, not the one
        // at the press.
        if (const auto serverConfig = LoginPages::ServerConfig()) {
            for (const auto& item : serverConfig->AuthItems) {
                if (item.Category != option->Id())
                    continue;
                // The login is handed to the sync page and this action ends. It resumes through
                // the provider notification that Init observes.
                if (item.EnableMiniGameSync) {
                    if (auto* c = Controller())
                        c->OpenPage(LoginUIPage::MiniGameSyncPage(*option));
                    return;
                }
                break;  // only the first item of the category counts
            }
        }
        // Reached when there is no server config, no item of this category, or the first such item
        // has the sync turned off.
        if (auto* h = Handler())
            h->LoginWithProviderOptions(option, true);
    });
}

void SDKUINewLoginView::OnQQSignInAction() {
    SignInWith("QQ登录", std::make_shared<OptionQQLogin>());
}

void SDKUINewLoginView::OnTapTapSignInAction() {
    SignInWith("TapTap登录", std::make_shared<OptionTapTapLogin>());
}

void SDKUINewLoginView::OnDouyinSignInAction() {
    SignInWith("抖音登录", std::make_shared<OptionDouyinLogin>());
}

void SDKUINewLoginView::OnMoblieCarrierSignInAction() {
    InnerAnalysis::ReportButtonClick(PageName, kCarrierLabel, PostData("type", kCarrierLabel), true);
    // Hidden before the request starts; the carrier notifications observed in Init show the page
    // again if the user closes or leaves the carrier's page.
    HidePage(*this);
    if (auto* h = Handler())
        h->LoginWithProviderOptions(std::make_shared<OptionMoblieCarrierLogin>(), true);
}

// In password mode this is a step back to code mode and is not reported; only from code mode does
// it close the login window.
void SDKUINewLoginView::OnCancelLoginAction() {
    if (IsPasswordPage()) {
        SwitchCodePageStyle();
        return;
    }
    InnerAnalysis::ReportButtonClick(PageName, "关闭", "", false);
    if (auto* h = Handler())
        h->CloseUI();
}

void SDKUINewLoginView::OnClickOpenLink(const std::string& link) {
    const LinkInfo* info = FindLink(link);
    if (!info)
        return;
    // Reported only for links in the table, under the table's name and not the raw link.
    InnerAnalysis::ReportButtonClick(PageName, info->name, "", false);
    OpenAgreementPage(info->page);
}

// Uses the same link table as OnClickOpenLink, but sends no report.
void SDKUINewLoginView::OnAlertTipsClickOpenLink(const std::string& link) {
    if (const LinkInfo* info = FindLink(link))
        OpenAgreementPage(info->page);
}

// Selecting or leaving a field also takes off its error mark, since Focus and Reset both hide the
// tips.
void SDKUINewLoginView::OnPhoneInputFieldSelected() { PhoneRow().Focus(); }
void SDKUINewLoginView::OnPhoneInputFieldDeselected() { PhoneRow().Reset(); }
void SDKUINewLoginView::OnCodeInputFieldSelected() { CodeRow().Focus(); }
void SDKUINewLoginView::OnCodeInputFieldDeselected() { CodeRow().Reset(); }
void SDKUINewLoginView::OnPwdInputFieldSelected() { PwdRow().Focus(); }
void SDKUINewLoginView::OnPwdInputFieldDeselected() { PwdRow().Reset(); }

}  // namespace Quorvel::Sdk::Account
