#pragma once
// The rectangle of a UI object in canvas units.
#include "platform/engine/Scene.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

class RectTransform : public Component {
public:
    Vector2 sizeDelta{100, 100};
};

}  // namespace platform::ui
