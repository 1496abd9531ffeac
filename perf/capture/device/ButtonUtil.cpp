/*
 * Attaches actions to a UI object's event trigger and takes them off again, switching the
 * graphic's raycast flag along with them.
 */
#include "perf/capture/device/ButtonUtil.h"

#include "platform/engine/Scene.h"
#include "platform/ui/Graphic.h"

namespace Quorvel::Perf {

void ButtonUtil::AddTriggerListener(platform::GameObject* object,
                                    platform::ui::EventTriggerType eventID,
                                    platform::ui::EventTrigger::Action action) {
    if (!object || object->IsDestroyed())
        return;
    auto* trigger = object->GetComponent<platform::ui::EventTrigger>();
    if (!trigger)
        trigger = &object->AddComponent<platform::ui::EventTrigger>();
    if (!trigger->triggers)
        trigger->triggers.emplace();
    // Entries accumulate: a second call with the same event id adds another entry and leaves the
    // first in place.
    trigger->triggers->push_back({eventID, {std::move(action)}});
    if (auto* graphic = object->GetComponent<platform::ui::Graphic>())
        graphic->raycastTarget = true;
}

void ButtonUtil::RemoveTriggerListener(platform::GameObject* object) {
    if (!object || object->IsDestroyed())
        return;
    if (auto* trigger = object->GetComponent<platform::ui::EventTrigger>()) {
        // The component and its list stay for a later add; the clearing covers the whole list,
        // whoever added the entries.
        if (trigger->triggers)
            trigger->triggers->clear();
    }
    if (auto* graphic = object->GetComponent<platform::ui::Graphic>())
        graphic->raycastTarget = false;
}

}  // namespace Quorvel::Perf
