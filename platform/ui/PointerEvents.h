#pragma once
// Pointer clicks: what a click handler gets, and the interface of click
// handlers (EventSystem delivers clicks).
#include "platform/ui/Vector2.h"

namespace platform::ui {

struct PointerEventData {
    Vector2 position;  // screen pixels, origin lower-left, y up
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

}  // namespace platform::ui
