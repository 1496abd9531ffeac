/*
 * Decides whether a widget may react, and passes clicks and value changes on to listeners. A click
 * on a toggle goes through SetIsOn, which updates the graphic, has the group turn the others off
 * and only then raises the toggle's own event.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/CanvasGroup.h"

namespace platform::ui {

bool Selectable::IsInteractable() const {
    return interactable && !Owner().IsDestroyed() && Owner().ActiveInHierarchy() &&
           CanvasGroup::Interactable(Owner());
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable())
        onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    // Also ends the group's round: toggles already off return here without an event.
    if (on == isOn_)
        return;
    isOn_ = on;
    UpdateGraphic();
    // Only turning on notifies the group, so the SetIsOn(false) calls it makes do not come back to
    // it.
    if (on && group)
        group->NotifyToggleOn(*this);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    // Bypasses the group too, so its other toggles keep their values.
    isOn_ = on;
    UpdateGraphic();
}

void Toggle::UpdateGraphic() {
    if (graphic)
        graphic->SetActive(isOn_);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable())
        return;
    if (isOn_ && group && !group->allowSwitchOff)
        return;
    SetIsOn(!isOn_);
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    const GameObject* root = &Owner();
    while (root->Parent()) root = root->Parent();
    std::vector<Toggle*> out;
    for (Toggle* toggle : root->GetComponentsInChildren<Toggle>(true)) {
        if (toggle->group.Get() == this)
            out.push_back(toggle);
    }
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle& on) {
    for (Toggle* toggle : Toggles()) {
        if (toggle != &on)
            toggle->SetIsOn(false);
    }
}

}  // namespace platform::ui
