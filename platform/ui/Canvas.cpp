#include "platform/ui/Canvas.h"

#include <algorithm>
#include <vector>

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

namespace {

// Live canvases and the forced-update count. Main thread only.
struct Canvases {
    std::vector<Canvas*> live;
    std::int64_t forcedUpdates = 0;
};

Canvases& All() {
    static Canvases canvases;
    return canvases;
}

}  // namespace

Canvas::Canvas() {
    All().live.push_back(this);
}

Canvas::~Canvas() {
    std::erase(All().live, this);
}

void Canvas::UpdateScale() {
    const auto* scaler = Owner().GetComponent<CanvasScaler>();
    scaleFactor_ = scaler ? scaler->ScaleFactorFor(static_cast<float>(Screen::Width()),
                                                   static_cast<float>(Screen::Height()))
                          : 1.0f;
}

void Canvas::ForceUpdateCanvases() {
    ++All().forcedUpdates;
    for (Canvas* c : All().live) c->UpdateScale();
}

std::int64_t Canvas::ForcedUpdateCount() {
    return All().forcedUpdates;
}

}  // namespace platform::ui
