#pragma once
// A component that runs actions for pointer and selection events of its
// object: a list of entries, each an event id with its actions. The list
// is absent until something creates it. The event system's clicks fire
// PointerClick. Main thread.
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/PointerEvents.h"

namespace platform::ui {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    Drop,
    Scroll,
    UpdateSelected,
    Select,
    Deselect,
    Move,
    InitializePotentialDrag,
    BeginDrag,
    EndDrag,
    Submit,
    Cancel
};

// What an event hands to its actions.
struct BaseEventData {
    EventTriggerType type = EventTriggerType::PointerClick;
};

class EventTrigger : public Component, public IPointerClickHandler {
public:
    using Action = std::function<void(BaseEventData&)>;
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::vector<Action> callback;
    };

    std::optional<std::vector<Entry>> triggers;

    // Runs, in list order, every action of every entry for the event.
    void Fire(EventTriggerType type);
    void OnPointerClick(const PointerEventData&) override { Fire(EventTriggerType::PointerClick); }
};

}  // namespace platform::ui
