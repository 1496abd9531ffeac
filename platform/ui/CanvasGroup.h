#pragma once
// Opacity and interaction of a subtree: the alphas of the groups above an
// object multiply; a group that is not interactable or does not block
// clicks makes its whole subtree so.
#include "platform/engine/Scene.h"

namespace platform::ui {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of the groups on the object and above it.
    static float EffectiveAlpha(const GameObject& object);
    static bool Interactable(const GameObject& object);
    static bool BlocksRaycasts(const GameObject& object);
};

}  // namespace platform::ui
