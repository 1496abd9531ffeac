/*
 * Runs the real-name form: one component keeps the input fields and the commit button in step, the
 * other submits the form and reports to analytics. A commit is trimmed, length-checked and locked
 * before it goes to RealnameAuthImpl; the answer either hands control back through OnSuccessAuth
 * or shows a toast, and a separate action unlocks the form. RealnameAuthImpl must be set before a
 * commit or an account switch has any effect beyond the click report and the input check.
 */
#include "sdk/player_services/compliance/SDKUIComplianceView.h"

#include <cassert>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/ui/ToastUI.h"

namespace Quorvel::Sdk::Compliance {

namespace {
constexpr const char* kCommitText = "提交验证";
constexpr const char* kLockedText = "认证中...";

void Show(const platform::ObjectRef& shown, const platform::ObjectRef& hidden) {
    if (auto* o = shown.Get())
        o->SetActive(true);
    if (auto* o = hidden.Get())
        o->SetActive(false);
}
void SetInteractable(const platform::ComponentRef<platform::ui::InputField>& field, bool on) {
    if (auto* f = field.Get())
        f->interactable = on;
}
// A missing field reads as empty, so the commit button stays disabled and the length check in
// OnCommitAction fails.
std::string TextOf(const platform::ComponentRef<platform::ui::InputField>& field) {
    auto* f = field.Get();
    return f ? f->GetText() : std::string();
}
}  // namespace

void SDKUIComplianceCommitHandler::Awake() {
    // The label is looked up from the button, so commitButton must be assigned before Awake;
    // otherwise the text and colour updates are skipped.
    if (auto* button = commitButton.Get())
        buttonText = button->Owner().GetComponentInChildren<platform::ui::Text>(true);
}

void SDKUIComplianceCommitHandler::Start() {
    normalColor = platform::ui::ParseHtmlColor("#AAAAAA").value_or(platform::ui::Color{});
    UpdateInputState();
}

void SDKUIComplianceCommitHandler::Update() { UpdateInputState(); }

void SDKUIComplianceCommitHandler::UpdateInputState() {
    // Update calls this repeatedly, so without this return the filled fields would re-enable the
    // button while a request is pending.
    if (isLocked)
        return;
    // Only emptiness is tested here; trimming and the length check wait until OnCommitAction.
    const bool ready = !TextOf(nameInputField).empty() && !TextOf(idInputField).empty();
    if (auto* button = commitButton.Get())
        button->interactable = ready;
    if (auto* text = buttonText.Get())
        text->color = ready ? platform::ui::Color::White() : normalColor;
}

void SDKUIComplianceCommitHandler::LockState() {
    isLocked = true;
    SetInteractable(nameInputField, false);
    SetInteractable(idInputField, false);
    if (auto* button = commitButton.Get())
        button->interactable = false;
    if (auto* text = buttonText.Get()) {
        text->color = normalColor;
        text->text = kLockedText;
    }
}

// The flag has to be cleared before UpdateInputState, which otherwise returns early and leaves the
// button disabled. The button is not simply switched on: its state again follows the fields'
// contents.
void SDKUIComplianceCommitHandler::UnlockState() {
    isLocked = false;
    SetInteractable(nameInputField, true);
    SetInteractable(idInputField, true);
    if (auto* text = buttonText.Get())
        text->text = kCommitText;
    UpdateInputState();
}

void SDKUIComplianceCommitHandler::OnNameInputFieldNormalState(const std::string&) {
    Show(nameInputFieldNormalState, nameInputFieldFocusedState);
}
void SDKUIComplianceCommitHandler::OnNameInputFieldFocusedState(const std::string&) {
    Show(nameInputFieldFocusedState, nameInputFieldNormalState);
}
void SDKUIComplianceCommitHandler::OnIdInputFieldNormalState(const std::string&) {
    Show(idInputFieldNormalState, idInputFieldFocusedState);
}
void SDKUIComplianceCommitHandler::OnIdInputFieldFocusedState(const std::string&) {
    Show(idInputFieldFocusedState, idInputFieldNormalState);
}

void SDKUIComplianceView::Awake() {
    if (auto* button = commitButton.Get())
        commitListener_ = button->onClick.AddListener([this] { OnCommitAction(); });
    if (auto* button = switchButton.Get())
        switchListener_ = button->onClick.AddListener([this] { OnSwitchAction(); });
}

void SDKUIComplianceView::Start() { Account::InnerAnalysis::ReportPageShow(PageName); }

// The listeners capture this as a raw pointer, so they are removed in case a button outlives the
// view.
void SDKUIComplianceView::OnDestroy() {
    if (auto* button = commitButton.Get())
        button->onClick.RemoveListener(commitListener_);
    if (auto* button = switchButton.Get())
        button->onClick.RemoveListener(switchListener_);
    RealnameAuthImpl = nullptr;
}

void SDKUIComplianceView::OnCommitAction() {
    assert(platform::Player::Current().MainThread().IsMainThread());
    const std::string name = platform::TrimUnicodeWhiteSpace(TextOf(nameInputField));
    const std::string id = platform::TrimUnicodeWhiteSpace(TextOf(idInputField));
    // Empty post data: neither the name nor the ID number reaches analytics.
    Account::InnerAnalysis::ReportButtonClick(PageName, kCommitText, "", true);
    // Counts UTF-16 units after trimming and checks nothing else about the ID: 17 digits plus "X"
    // pass, 17 digits alone do not.
    if (platform::Utf16Length(id) != 18) {
        Account::ZeltoUIToast::ShowWarning("请输入正确的身份证号码", 1);
        return;
    }
    // Tested before locking, since without an implementation no answer would ever come to unlock
    // the form.
    if (!RealnameAuthImpl)
        return;
    if (auto* handler = commitHandler.Get())
        handler->LockState();
    // Hidden so the account cannot be switched from this view while the request is pending; the
    // callable's last action shows it again.
    if (auto* button = switchButton.Get())
        button->Owner().SetActive(false);

    // The view may be destroyed before the answer: the actions check it.
    platform::ComponentRef<SDKUIComplianceView> self(this);
    Core::ResultCallable<RealnameCerResult> callable(
        [self](const RealnameCerResult& answer) {
            auto* view = self.Get();
            if (!view)
                return;
            // The conversion writes only the status, the adult flag and the remaining time, so the
            // logged body holds neither the name nor the ID number.
            platform::OrderedJson body = answer;
            Account::InnerAnalysis::ReportButtonClickResClear(200, body.dump());
            // Pending (2) counts as success for the view, just like verified (1). Any other
            // status, such as the default 3, only shows the toast, and the player can try again
            // once the form is unlocked.
            if (answer._NppaStatus == 1 || answer._NppaStatus == 2) {
                if (view->RealnameAuthImpl)
                    view->RealnameAuthImpl->OnSuccessAuth();
            } else {
                Account::ZeltoUIToast::ShowWarning("认证失败", 1);
            }
        },
        [self](const Core::ServiceError& error) {
            if (!self.Get())
                return;
            Account::ZeltoUIToast::ShowWarning(
                platform::Format("认证失败：[{0}] {1}", error.Code(), error.Message()), 1);
            Account::InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
        },
        [self] {
            // Looked up afresh instead of reusing an earlier pointer, because the view may have
            // been destroyed by now, for instance after OnSuccessAuth.
            auto* view = self.Get();
            if (!view)
                return;
            if (auto* handler = view->commitHandler.Get())
                handler->UnlockState();
            if (auto* button = view->switchButton.Get())
                button->Owner().SetActive(true);
        });
    // The trimmed texts are passed on, the same ones the length check saw. The callable is moved,
    // so it must not be used after this call.
    RealnameAuthImpl->CommitInfoAuth(name, id, std::move(callable));
}

void SDKUIComplianceView::OnSwitchAction() {
    // Reported before the switch, so the click is recorded even when no implementation is set.
    Account::InnerAnalysis::ReportButtonClick(PageName, "切换账号", "", false);
    if (RealnameAuthImpl)
        RealnameAuthImpl->SwitchOtherAccount();
}

}  // namespace Quorvel::Sdk::Compliance
