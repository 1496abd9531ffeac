#pragma once
// The rectangle of a UI object in canvas units: anchors and pivot as
// fractions of the parent's rectangle, the pivot's offset from its anchor
// point, the size beyond the anchors' span, a scale and a z rotation
// (degrees, counter-clockwise as the user sees it). Local coordinates have
// their origin at the pivot, y up. A root canvas's rectangle is the screen
// in canvas units (screen pixels / scale factor).
#include "platform/engine/Scene.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 localScale{1, 1};
    float localRotationZ = 0;

    // The rectangle in local coordinates (pivot at the origin).
    Rect GetRect() const;
    Vector2 Size() const;
    // Sets the size, keeping the anchors (sizeDelta = size - anchor span).
    void SetSize(Vector2 size);

    Affine2D LocalToParent() const;
    // To the root canvas's space: canvas units, origin at its lower-left.
    Affine2D LocalToCanvas() const;
    // To screen pixels, origin lower-left, y up.
    Affine2D LocalToScreen() const;
    // The root canvas above (or on) this object; null outside a canvas.
    Canvas* RootCanvas() const;

    // The RectTransform of the object, or null.
    static RectTransform* Of(const GameObject& object);

private:
    // The rectangle of the nearest parent with a RectTransform (the screen
    // for a root canvas).
    Rect ParentRect() const;
    bool IsRootCanvas() const;
};

// Screen point (pixels, origin lower-left, y up) to the rectangle's local
// coordinates; false when the transform is singular.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        Vector2& localPoint);

}  // namespace platform::ui
