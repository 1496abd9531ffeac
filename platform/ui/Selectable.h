#pragma once
// Widgets the user acts on: Selectable (interactable, and every canvas
// group above interactable), Button, Toggle.
#include "platform/engine/Scene.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UIEvent.h"

namespace platform::ui {

class Selectable : public Component {
public:
    bool interactable = true;
    // Active, interactable, and every canvas group above interactable.
    bool IsInteractable() const;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;
    void OnPointerClick(const PointerEventData& event) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    UIEvent<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    // Sets the value; onValueChanged only when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData& event) override;

private:
    friend void RegisterUiTypes();
    bool isOn_ = false;
};

}  // namespace platform::ui
