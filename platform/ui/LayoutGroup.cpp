/*
 * Computes the preferred sizes of layout groups and positions their children, one axis at a time
 * (0 is x, 1 is y). Calculate stores a group's preferred size; Place reads the group's own
 * rectangle and writes the children's anchors, positions and, where controlled, sizes.
 * PreferredSize reads the stored figure of a nested group, so calculation must run from the leaves
 * up and placement from the top down, an order LayoutRebuilder keeps.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace platform::ui {
namespace {

float Get(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void Set(Vector2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

std::vector<RectTransform*> LayoutChildren(const GameObject& group) {
    std::vector<RectTransform*> list;
    for (GameObject* child : group.Children()) {
        if (child->IsDestroyed() || !child->ActiveSelf())
            continue;
        if (auto* rt = RectTransform::Of(*child))
            list.push_back(rt);
    }
    return list;
}

// Moves the child to `pos` from the group's top (y) or left (x) edge, and
// sizes it when size >= 0 (anchored at the top-left corner).
void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size = -1) {
    if (size >= 0) {
        Vector2 delta = child.sizeDelta;
        Set(delta, axis, size);
        child.sizeDelta = delta;
    }
    // Both anchors collapse onto the group's left or top edge, so sizeDelta on this axis is the
    // child's size.
    Set(child.anchorMin, axis, axis == 0 ? 0.0f : 1.0f);
    Set(child.anchorMax, axis, axis == 0 ? 0.0f : 1.0f);
    const float s = Get(child.sizeDelta, axis);
    // y grows upwards, so distances from the top are negated: with pos 10, size 40 and a centred
    // pivot, x becomes 10 + 20 = 30 and y becomes -10 - 20 = -30.
    Set(child.anchoredPosition, axis,
        axis == 0 ? pos + s * child.pivot.x : -pos - s * (1 - child.pivot.y));
}

}  // namespace

float PreferredSize(const GameObject& object, int axis) {
    // A group answers with the figure of its last Calculate, whatever text or sprite sits beside
    // it; without a group the larger of text and sprite counts.
    if (const auto* group = object.GetComponent<LayoutGroup>())
        return axis == 0 ? group->PreferredWidth() : group->PreferredHeight();
    float size = 0;
    if (const auto* text = object.GetComponent<Text>())
        size = std::max(size, axis == 0 ? text->PreferredWidth() : text->PreferredHeight());
    if (const auto* image = object.GetComponent<Image>())
        size = std::max(size, Get(image->PreferredSize(), axis));
    return size;
}

void LayoutGroup::Calculate(int axis) {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    // Sizes add up along the main axis, while across it the largest child decides. A vertical
    // group with heights 20 and 30, spacing 5 and padding 4 + 4 prefers a height of 20 + 30 + 5 +
    // 8 = 63.
    const bool mainAxis = (axis == 1) == vertical_;
    const auto children = LayoutChildren(Owner());
    float total = 0;
    for (const RectTransform* child : children) {
        const float size = control ? PreferredSize(child->Owner(), axis) : Get(child->Size(), axis);
        total = mainAxis ? total + size : std::max(total, size);
    }
    if (mainAxis && children.size() > 1)
        total += spacing * static_cast<float>(children.size() - 1);
    preferred_[axis] = total + (axis == 0 ? padding.left + padding.right : padding.top + padding.bottom);
}

void LayoutGroup::Place(int axis) {
    auto* self = RectTransform::Of(Owner());
    if (!self)
        return;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool mainAxis = (axis == 1) == vertical_;
    const float padStart = axis == 0 ? padding.left : padding.top;
    const float padTotal = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const float available = Get(self->Size(), axis);
    const float inner = available - padTotal;
    // Splits the anchor's number into column (remainder) and row (quotient) of a three by three
    // grid: 5 gives column 2 and row 1, hence alignment 1.0 on x and 0.5 on y.
    const int alignIndex = axis == 0 ? static_cast<int>(childAlignment) % 3
                                     : static_cast<int>(childAlignment) / 3;
    const float alignment = static_cast<float>(alignIndex) / 2.0f;
    const auto startOffset = [&](float required) {
        // With 100 available, padding 10 + 10, 40 required and alignment 0.5, the start is 10 +
        // (100 - 60) * 0.5 = 30.
        return padStart + (available - (required + padTotal)) * alignment;
    };
    const auto children = LayoutChildren(Owner());
    const auto sizeOf = [&](const RectTransform& c) {
        return control ? PreferredSize(c.Owner(), axis) : Get(c.Size(), axis);
    };
    if (!mainAxis) {
        for (RectTransform* child : children) {
            const float own = sizeOf(*child);
            const float required = expand ? std::max(inner, own) : own;
            const float start = startOffset(required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                SetChildAlongAxis(*child, axis, start + (required - own) * alignment);
            }
        }
        return;
    }
    float totalPreferred = 0;
    for (const RectTransform* child : children) totalPreferred += sizeOf(*child);
    if (children.size() > 1)
        totalPreferred += spacing * static_cast<float>(children.size() - 1);
    float pos = padStart;
    float extraEach = 0;
    if (expand && !children.empty() && inner > totalPreferred) {
        // Only the surplus is shared: inner 100 with children of 30 and 40 and spacing 10 leaves
        // 20, so the slots become 40 and 50. When the children need more than inner, neither
        // branch applies and they run on from padStart past the far padding.
        extraEach = (inner - totalPreferred) / static_cast<float>(children.size());
    } else if (totalPreferred < inner) {
        pos = startOffset(totalPreferred);
    }
    for (RectTransform* child : children) {
        const float own = sizeOf(*child);
        const float slot = own + extraEach;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, slot);
        } else {
            SetChildAlongAxis(*child, axis, pos + (slot - own) * alignment);
        }
        pos += slot + spacing;
    }
}

void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    auto* rt = RectTransform::Of(Owner());
    if (mode == FitMode::Unconstrained || !rt)
        return;
    Vector2 size = rt->Size();
    // MinSize collapses the axis to 0; the other axis is written back as it was.
    Set(size, axis, mode == FitMode::MinSize ? 0.0f : PreferredSize(Owner(), axis));
    rt->SetSize(size);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    std::vector<GameObject*> order;  // active objects of the subtree, pre-order
    const std::function<void(GameObject&)> collect = [&](GameObject& o) {
        if (o.IsDestroyed() || !o.ActiveSelf())
            return;
        order.push_back(&o);
        for (GameObject* child : o.Children()) collect(*child);
    };
    collect(rect.Owner());
    // The x axis is finished before heights are calculated, because a wrapped text's height
    // depends on its final width.
    for (int axis = 0; axis < 2; ++axis) {
        // Reversed pre-order reaches children before their parent, as Calculate needs.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            for (LayoutGroup* g : (*it)->GetComponents<LayoutGroup>())
                axis == 0 ? g->CalculateLayoutInputHorizontal() : g->CalculateLayoutInputVertical();
        }
        for (GameObject* o : order) {
            // The fitter goes first so that a group on the same object places its children in the
            // already fitted rectangle.
            for (ContentSizeFitter* f : o->GetComponents<ContentSizeFitter>())
                axis == 0 ? f->SetLayoutHorizontal() : f->SetLayoutVertical();
            for (LayoutGroup* g : o->GetComponents<LayoutGroup>())
                axis == 0 ? g->SetLayoutHorizontal() : g->SetLayoutVertical();
        }
    }
}

void LayoutRebuilder::RebuildLayoutRoots(GameObject& root) {
    if (root.IsDestroyed() || !root.ActiveInHierarchy())
        return;
    const bool controller = root.GetComponent<LayoutGroup>() || root.GetComponent<ContentSizeFitter>();
    const bool parentGroup = root.Parent() && root.Parent()->GetComponent<LayoutGroup>();
    // The forced rebuild covers the whole subtree, so the walk stops there; a controller without a
    // RectTransform falls through to its children.
    if (controller && !parentGroup) {
        if (auto* rt = RectTransform::Of(root)) {
            ForceRebuildLayoutImmediate(*rt);
            return;
        }
    }
    const auto children = root.Children();
    for (GameObject* child : children) RebuildLayoutRoots(*child);
}

}  // namespace platform::ui
