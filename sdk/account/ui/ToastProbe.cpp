/*
 * Turns the live toasts into plain records by walking the current player's root objects. A root
 * counts when its tree holds a toast component and its name is the one the matching Show call
 * gives it; other roots are skipped. The values are copied at the time of the call, so a record
 * does not follow a later fade.
 */
#include "sdk/account/ui/ToastProbe.h"

#include "platform/engine/Player.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/account/ui/XUIToast.h"

namespace Quorvel::Sdk::Account {
namespace {

// A null object counts as not shown, so an unset reference needs no check by the caller.
bool Shown(const platform::GameObject* o) {
    return o && o->ActiveInHierarchy();
}

template <class C>
bool Shown(const platform::ComponentRef<C>& c) {
    return c && c->Owner().ActiveInHierarchy();
}

}  // namespace

std::vector<ToastInfo> LiveToasts() {
    std::vector<ToastInfo> list;
    for (const auto& root : platform::Player::Current().Roots()) {
        ToastInfo info;
        info.object = root->Name();
        // Component and name must both match. The search covers the whole tree, as in
        // InstantiateView.
        if (auto* toast = root->GetComponentInChildren<SDKUIToast>(true);
            toast && root->Name() == ToastUI::kObjectName) {
            // The second module decides the look; with neither module active the toast is reported
            // as "first", with that look's label.
            const bool second = Shown(toast->newToastModule.Get());
            info.look = second ? "second" : "first";
            const auto& label = second ? toast->newToastLabel : toast->label;
            info.text = label ? label->text : "";
            // The second look has no icon, so the icon objects are not asked. A Normal toast
            // reaches the last case, as Init hid both.
            info.icon = second                       ? "none"
                        : Shown(toast->failLogo)    ? "fail"
                        : Shown(toast->successLogo) ? "success"
                                                    : "none";
            info.alpha = toast->canvasGroup ? toast->canvasGroup->alpha : 0;
        } else if (auto* plain = root->GetComponentInChildren<XUIToast>(true);
                   plain && root->Name() == ZeltoUIToast::kObjectName) {
            info.look = "public";
            info.text = plain->label ? plain->label->text : "";
            info.icon = Shown(plain->warningIcon.Get()) ? "warning" : "none";
            info.alpha = plain->canvasGroup ? plain->canvasGroup->alpha : 0;
        } else {
            continue;
        }
        info.visible = platform::ui::UiDriver::IsVisible(*root);
        list.push_back(std::move(info));
    }
    return list;
}

}  // namespace Quorvel::Sdk::Account
