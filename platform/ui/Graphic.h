#pragma once
// Base of the UI components that draw (images, texts): whether pointer
// raycasts hit it.
#include "platform/engine/Scene.h"

namespace platform::ui {

class Graphic : public Component {
public:
    bool raycastTarget = true;
};

}  // namespace platform::ui
