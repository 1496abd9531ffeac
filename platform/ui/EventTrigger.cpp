#include "platform/ui/EventTrigger.h"

namespace platform::ui {

void EventTrigger::Fire(EventTriggerType type) {
    if (!triggers)
        return;
    BaseEventData data{type};
    // Copies: an action may change the list.
    const auto entries = *triggers;
    for (const auto& entry : entries) {
        if (entry.eventID != type)
            continue;
        for (const auto& action : entry.callback) {
            if (action)
                action(data);
        }
    }
}

}  // namespace platform::ui
