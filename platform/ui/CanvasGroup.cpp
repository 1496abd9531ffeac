/*
 * Answers each query by walking from the object up through its parents, with nothing cached, so a
 * changed group or a moved object counts from the next call on.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>

namespace platform::ui {

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->Parent()) {
        // Each alpha is clamped before it multiplies: groups of 0.5 and 2 give 0.5, not 1.
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
            alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    }
    return alpha;
}

bool CanvasGroup::Interactable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->interactable)
                return false;
        }
    }
    return true;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->blocksRaycasts)
                return false;
        }
    }
    return true;
}

}  // namespace platform::ui
