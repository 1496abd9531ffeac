#pragma once
// Event-trigger actions on a UI object (nothing in the analyzer calls them).
// Main thread.
#include "platform/ui/EventTrigger.h"

namespace platform {
class GameObject;
}

namespace Quorvel::Perf {

class ButtonUtil {
public:
    // Adds an entry (event id, action) to the object's event trigger, made
    // with its entry list when missing, and makes the object's graphic a
    // raycast target. Nothing for a missing or destroyed object.
    static void AddTriggerListener(platform::GameObject* object,
                                   platform::ui::EventTriggerType eventID,
                                   platform::ui::EventTrigger::Action action);
    // Empties the trigger's entries and makes the graphic no raycast target.
    // Nothing for a missing or destroyed object.
    static void RemoveTriggerListener(platform::GameObject* object);
};

}  // namespace Quorvel::Perf
