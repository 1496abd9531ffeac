/*
 * Builds a fresh dialog per request from one template that is loaded on first use and then shared.
 * The static Show carries its arguments to the main thread, gets the template, instantiates the
 * view and hands texts and items to the component's own Show. The component hooks its buttons in
 * Awake; its Show stores the actions and reveals the object, and Press ends the dialog.
 */
#include "sdk/account/ui/Alert.h"

#include <utility>

#include "platform/engine/Player.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/ViewLoader.h"

namespace Quorvel::Sdk::Account {
namespace {

// The dialog template, held for the life of the process once loaded. Main thread.
std::shared_ptr<const platform::ui::UIResource>& DialogTemplate() {
    static std::shared_ptr<const platform::ui::UIResource> dialog;
    return dialog;
}

// Shows the button exactly with its item and writes its label into the
// first text under it.
void SetUpButton(const platform::ComponentRef<platform::ui::Button>& button,
                 const std::optional<AlertActionItem>& item) {
    platform::ui::Button* b = button.Get();
    if (!b)
        return;
    if (item) {
        if (auto* text = b->Owner().GetComponentInChildren<platform::ui::Text>(true))
            text->text = item->label;
    }
    b->Owner().SetActive(item.has_value());
}

}  // namespace

bool Alert::IsLoaded() {
    return DialogTemplate() != nullptr;
}

void Alert::Show(const std::string& title, const std::string& content,
                 std::optional<AlertActionItem> cancelItem, std::optional<AlertActionItem> okItem) {
    // Everything is captured by value: the task may run a frame later, when the caller's strings
    // are gone.
    UiThread::Run([title, content, cancelItem = std::move(cancelItem), okItem = std::move(okItem)]() mutable {
        // A failed load leaves the slot null, so this request shows nothing and the next one tries
        // again.
        if (!DialogTemplate())
            DialogTemplate() = LoadView(kResource);
        if (!DialogTemplate())
            return;
        auto* alert = InstantiateView<SDKUIAlert>(*DialogTemplate(), kObjectName);
        if (!alert)
            return;
        // Without any item both buttons would be hidden and nothing could be pressed. The default
        // item has no action, so pressing it only closes the dialog.
        if (!cancelItem && !okItem)
            cancelItem = AlertActionItem(kDefaultCancelLabel, nullptr);
        alert->Show(title, content, cancelItem, okItem);
    });
}

void SDKUIAlert::Awake() {
    Owner().SetActive(false);
    // Press gets a reference to the member, so it runs the action held at press time, not the one
    // at binding time.
    if (auto* b = cancelButton.Get())
        cancelListener_ = b->onClick.AddListener([this] { Press(cancelAction_); });
    if (auto* b = okButton.Get())
        okListener_ = b->onClick.AddListener([this] { Press(okAction_); });
}

void SDKUIAlert::OnDestroy() {
    if (auto* b = cancelButton.Get())
        b->onClick.RemoveListener(cancelListener_);
    if (auto* b = okButton.Get())
        b->onClick.RemoveListener(okListener_);
    cancelAction_ = nullptr;
    okAction_ = nullptr;
}

void SDKUIAlert::Show(const std::string& title, const std::string& content,
                      const std::optional<AlertActionItem>& cancelItem,
                      const std::optional<AlertActionItem>& okItem) {
    if (auto* t = titleLabel.Get())
        t->text = title;
    if (auto* c = contentLabel.Get())
        c->text = content;
    if (cancelItem)
        cancelAction_ = cancelItem->clickAction;
    SetUpButton(cancelButton, cancelItem);
    if (okItem)
        okAction_ = okItem->clickAction;
    SetUpButton(okButton, okItem);
    Owner().SetActive(true);
}

void SDKUIAlert::Press(std::function<void()>& action) {
    if (Owner().IsDestroyed() || !Owner().ActiveSelf())
        return;  // pressed once already
    // Hiding comes first: a second press then stops at the check above even while the object still
    // exists.
    Owner().SetActive(false);
    // Taken out first: it runs once, and the dialog may go while it runs.
    auto run = std::exchange(action, nullptr);
    GetPlayer().Destroy(Owner());
    if (run)
        run();
}

}  // namespace Quorvel::Sdk::Account
