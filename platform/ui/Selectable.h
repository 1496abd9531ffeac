#pragma once
// Widgets the user acts on: Selectable (interactable, and every canvas
// group above interactable), Button, Toggle, and ToggleGroup (at most one
// toggle of the group is on).
#include <vector>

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

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    UIEvent<bool> onValueChanged;
    // The exclusive group, or null: turning this toggle on turns the
    // group's others off; without allowSwitchOff a click cannot turn it off.
    ComponentRef<ToggleGroup> group;
    // Shown while the toggle is on (e.g. its check mark), or null.
    ObjectRef graphic;

    void Awake() override { UpdateGraphic(); }

    bool IsOn() const { return isOn_; }
    // Sets the value; onValueChanged only when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData& event) override;

private:
    friend void RegisterUiTypes();
    void UpdateGraphic();
    bool isOn_ = false;
};

// The group's toggles are those whose `group` is this one, anywhere under
// the group's root object.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    // Turns every other toggle of the group off (with their events).
    void NotifyToggleOn(Toggle& on);
    std::vector<Toggle*> Toggles() const;
};

}  // namespace platform::ui
