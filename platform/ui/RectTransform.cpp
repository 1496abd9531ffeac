/*
 * Works out a UI object's rectangle and transforms anew on each call. Sizes come down from the
 * root canvas: Size asks ParentRect, which asks the nearest RectTransform above for its rectangle.
 * Matrices build up the other way: LocalToCanvas multiplies the LocalToParent of each level up to
 * the root canvas, and LocalToScreen adds the scale factor.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace platform::ui {
namespace {

Vector2 ScreenInCanvasUnits(const Canvas& canvas) {
    // A factor of zero or less counts as 1, which avoids dividing by zero. 1920 pixels at factor 2
    // give 960 units.
    const float scale = canvas.ScaleFactor() > 0 ? canvas.ScaleFactor() : 1;
    return {static_cast<float>(Screen::Width()) / scale,
            static_cast<float>(Screen::Height()) / scale};
}

}  // namespace

RectTransform* RectTransform::Of(const GameObject& object) {
    return object.GetComponent<RectTransform>();
}

bool RectTransform::IsRootCanvas() const {
    const auto* canvas = Owner().GetComponent<Canvas>();
    return canvas && canvas->IsRootCanvas();
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    for (const GameObject* o = &Owner(); o; o = o->Parent()) {
        // The walk goes on to the top, so the outermost canvas wins over nested ones.
        if (auto* c = o->GetComponent<Canvas>())
            found = c;
    }
    return found;
}

Rect RectTransform::ParentRect() const {
    for (const GameObject* o = Owner().Parent(); o; o = o->Parent()) {
        if (const auto* rt = Of(*o))
            return rt->GetRect();
    }
    // With no rectangle above, the anchors span nothing and the size is sizeDelta alone.
    return {};
}

Vector2 RectTransform::Size() const {
    if (IsRootCanvas())
        return ScreenInCanvasUnits(*Owner().GetComponent<Canvas>());
    const Rect parent = ParentRect();
    // A parent 800 wide, anchors at 0.25 and 0.75 and a sizeDelta of 20 give 800 * 0.5 + 20 = 420.
    return {parent.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            parent.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

// The inverse of Size, except on a root canvas, whose size ignores sizeDelta.
void RectTransform::SetSize(Vector2 size) {
    const Rect parent = ParentRect();
    sizeDelta = {size.x - parent.width * (anchorMax.x - anchorMin.x),
                 size.y - parent.height * (anchorMax.y - anchorMin.y)};
}

Rect RectTransform::GetRect() const {
    const Vector2 size = Size();
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2D RectTransform::LocalToParent() const {
    Vector2 position;
    if (IsRootCanvas()) {
        const Vector2 size = Size();
        // Puts the unscaled rectangle's lower-left corner at the canvas origin; anchors,
        // anchoredPosition and rotation play no part for a root canvas.
        position = {pivot.x * size.x, pivot.y * size.y};
        return Affine2D::Translate(position) * Affine2D::Scale(localScale);
    }
    const Rect parent = ParentRect();
    // The pivot picks the point between the anchors: anchors 0 and 1 with pivot 0.5 give 0.5, the
    // parent's middle.
    const Vector2 anchor{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                         anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    position = {parent.x + parent.width * anchor.x + anchoredPosition.x,
                parent.y + parent.height * anchor.y + anchoredPosition.y};
    // The rightmost factor applies first: scale and rotation act about the pivot, then the result
    // is moved.
    return Affine2D::Translate(position) * Affine2D::Rotate(localRotationZ) *
           Affine2D::Scale(localScale);
}

Affine2D RectTransform::LocalToCanvas() const {
    Affine2D m = LocalToParent();
    if (IsRootCanvas())
        return m;
    for (const GameObject* o = Owner().Parent(); o; o = o->Parent()) {
        if (const auto* rt = Of(*o)) {
            m = rt->LocalToParent() * m;
            if (rt->IsRootCanvas())
                break;
        }
    }
    return m;
}

Affine2D RectTransform::LocalToScreen() const {
    const Canvas* canvas = RootCanvas();
    const float scale = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
    return Affine2D::Scale({scale, scale}) * LocalToCanvas();
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        Vector2& localPoint) {
    const Affine2D m = rect.LocalToScreen();
    // A zero in localScale on the way up is enough for this; localPoint then keeps its old value.
    if (m.Determinant() == 0)
        return false;
    localPoint = m.Inverse().Apply(screenPoint);
    return true;
}

}  // namespace platform::ui
