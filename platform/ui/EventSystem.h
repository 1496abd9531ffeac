#pragma once
// Pointer and keyboard input of the UI. A click at a screen point (pixels,
// origin lower-left, y up) reaches the top-most raycast target in drawing
// order (canvases by sorting order, then each tree in order) whose canvas
// groups all block clicks, and bubbles from it to the nearest object with a
// click handler, to each of that object's handlers. A click that does not
// reach the selected input field deselects it first. Typing goes to the
// selected field. Main thread only.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

class InputField;

// Calls visit(graphic, effective alpha) for every graphic on an active
// object under an active root canvas, in drawing order.
void ForEachGraphicInDrawOrder(const std::function<void(Graphic&, float alpha)>& visit);

// Also the scene component of the UI event system object (with a
// StandaloneInputModule beside it), for views that make one when the scene
// has none. Input is routed the same whether or not such objects exist.
class EventSystem : public Component {
public:
    // An event system on an active object of the scene, or null.
    static EventSystem* FindInScene();

    static InputField* Selected();
    // Deselects the selected field (onEndEdit, then onDeselect) and selects
    // `field` (onSelect); nothing when it is selected already.
    static void Select(InputField* field);

    // The object of the top-most raycast target at the point, or null.
    static GameObject* Raycast(Vector2 screenPoint);
    // The objects of every raycast target at the point, top-most first (the
    // order clicks are routed in); an object once per graphic of it.
    static std::vector<GameObject*> RaycastAll(Vector2 screenPoint);
    // The object whose click handlers ran, or null.
    static GameObject* Click(Vector2 screenPoint);
    static void Type(std::string_view text);
    static void Backspace();
};

// The input module component of the event system object.
class StandaloneInputModule : public Component {};

}  // namespace platform::ui
