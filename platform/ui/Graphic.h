#pragma once
// A drawn UI element: its colour and whether clicks can hit it.
#include "platform/engine/Scene.h"
#include "platform/ui/Color.h"

namespace platform::ui {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

}  // namespace platform::ui
