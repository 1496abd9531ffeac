#pragma once
// Layout: vertical and horizontal layout groups, the content-size fitter
// and the rebuilder. A group places its active children with a
// RectTransform in a row or column inside its padding, `spacing` apart,
// aligned by `childAlignment`; it sets their sizes to their preferred sizes
// where it controls them, and shares out the free space where it expands
// them. A child's preferred size is its own group's, else its text's
// (widest line; height wrapped at its width), else its sprite's; a child
// whose size the group does not control counts with its current size.
//
// The four forced-layout calls run one group's step: compute its preferred
// width (height) from its children, place its children horizontally
// (vertically). LayoutRebuilder::ForceRebuildLayoutImmediate runs all four
// over a subtree: widths bottom-up, place horizontally top-down, heights
// bottom-up, place vertically top-down.
#include "platform/engine/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLayout.h"

namespace platform::ui {

struct RectOffset {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void CalculateLayoutInputHorizontal() { Calculate(0); }
    void CalculateLayoutInputVertical() { Calculate(1); }
    void SetLayoutHorizontal() { Place(0); }
    void SetLayoutVertical() { Place(1); }

    // As of the last CalculateLayoutInput... call.
    float PreferredWidth() const { return preferred_[0]; }
    float PreferredHeight() const { return preferred_[1]; }

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    void Calculate(int axis);
    void Place(int axis);

    bool vertical_;
    float preferred_[2] = {0, 0};
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

// Sizes its own rectangle to its preferred size on the axes it fits.
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() { Fit(0); }
    void SetLayoutVertical() { Fit(1); }

private:
    void Fit(int axis);
};

// The preferred size of an object on an axis (0 x, 1 y): see above.
float PreferredSize(const GameObject& object, int axis);

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // Rebuilds every layout root (an active object with a group or a fitter
    // whose parent has no group) under `root`: the canvas update.
    static void RebuildLayoutRoots(GameObject& root);
};

}  // namespace platform::ui
