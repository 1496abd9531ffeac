#pragma once
// The test driver of the UI (tests and the player's walk): finds objects
// by path, clicks them (at the centre of their rectangle, through the real
// input) or at a point, types into the selected field, focuses and blurs
// fields, clicks a link by name. Visible = active in the hierarchy with an
// effective alpha above 0. Main thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

// A text with named links (a link text label implements it).
class ILinkTarget {
public:
    virtual ~ILinkTarget() = default;
    // A screen point inside the link's first box, when it is drawn.
    virtual std::optional<Vector2> LinkPoint(std::string_view name) const = 0;
};

class UiDriver {
public:
    // "Root/Panel/Button": the first live root of that name holding the rest.
    static GameObject* Find(std::string_view path);
    static bool IsVisible(const GameObject& object);
    // The screen point at the centre of the object's rectangle.
    static std::optional<Vector2> CenterOf(const GameObject& object);

    // Clicks the object's centre; false (with `error`) when it is missing,
    // not visible or the click reached no handler of it or above it.
    static bool Click(std::string_view path, std::string* error = nullptr);
    // The object whose handlers ran, or null. The pointer (Input) goes down
    // there in the next frame.
    static GameObject* ClickAt(Vector2 screenPoint);
    static bool Focus(std::string_view path, std::string* error = nullptr);
    static void Blur();
    static void Type(std::string_view text);
    static bool ClickLink(std::string_view name, std::string* error = nullptr);
    // Texts of the visible labels, in drawing order.
    static std::vector<std::string> VisibleTexts();
};

}  // namespace platform::ui
