#pragma once
// Base of the UI components that draw (images, texts): their colour and
// whether pointer raycasts hit them.
#include "platform/engine/Scene.h"
#include "platform/ui/Color.h"

namespace platform::ui {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

}  // namespace platform::ui
