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
    if (on == isOn_)
        return;
    isOn_ = on;
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable())
        SetIsOn(!isOn_);
}

}  // namespace platform::ui
