/*
 * Tracks canvases in a process-wide list that the constructor adds to and the destructor removes
 * from, and runs the canvas update over it. Waking computes the scale at once and hooks the update
 * into the player. Each pass refreshes the scales, then picks the roots and works through each
 * root's tree, rebuilding layouts before it checks the text meshes.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"

namespace platform::ui {

namespace {

// Live canvases and the forced-update count. Main thread only.
struct Canvases {
    std::vector<Canvas*> live;
    std::int64_t forcedUpdates = 0;
    std::int64_t serial = 0;
};

Canvases& All() {
    static Canvases canvases;
    return canvases;
}

}  // namespace

Canvas::Canvas() : serial_(++All().serial) {
    All().live.push_back(this);
}

Canvas::~Canvas() {
    std::erase(All().live, this);
}

void Canvas::Awake() {
    UpdateScale();
    // The frame's canvas update.
    GetPlayer().SetCanvasUpdate([] { UpdateCanvases(); });
}

bool Canvas::IsRootCanvas() const {
    // Starts at the parent, so the canvas does not count itself.
    for (const GameObject* o = Owner().Parent(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>())
            return false;
    }
    return true;
}

void Canvas::UpdateScale() {
    const auto* scaler = Owner().GetComponent<CanvasScaler>();
    scaleFactor_ = scaler ? scaler->ScaleFactorFor(static_cast<float>(Screen::Width()),
                                                   static_cast<float>(Screen::Height()))
                          : 1.0f;
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
    std::vector<Canvas*> list;
    // A canvas stays listed until its destructor runs, so destroyed, inactive and unwoken ones
    // must be filtered out here.
    for (Canvas* c : All().live) {
        const GameObject& o = c->Owner();
        if (!o.IsDestroyed() && o.ActiveInHierarchy() && c->HasWoken() && c->IsRootCanvas())
            list.push_back(c);
    }
    std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        // Sorting orders 1, 0, 0 with serials 1, 2, 3 draw as serials 2, 3, 1.
        if (a->sortingOrder != b->sortingOrder)
            return a->sortingOrder < b->sortingOrder;
        return a->serial_ < b->serial_;
    });
    return list;
}

void Canvas::ForceUpdateCanvases() {
    ++All().forcedUpdates;
    UpdateCanvases();
}

void Canvas::UpdateCanvases() {
    const auto live = All().live;
    // Nested and inactive canvases are rescaled too; the next loop takes active roots only.
    for (Canvas* c : live) c->UpdateScale();
    for (Canvas* c : RootCanvasesInDrawOrder()) {
        LayoutRebuilder::RebuildLayoutRoots(c->Owner());
        for (Text* text : c->Owner().GetComponentsInChildren<Text>()) text->UpdateMeshIfChanged();
    }
}

std::int64_t Canvas::ForcedUpdateCount() {
    return All().forcedUpdates;
}

}  // namespace platform::ui
