#pragma once
// A canvas: the root of a UI tree, drawn over the screen. Its scale factor
// comes from the CanvasScaler on the same object. Canvases draw by sorting
// order, then in the order they were made; a canvas under another canvas
// draws with it (as part of its tree).
//
// The canvas update (the Player's frame phase 7, which every canvas's wake
// installs; ForceUpdateCanvases runs it at once): every canvas's scale,
// then the layouts of every active layout root (LayoutRebuilder), then the
// meshes of changed texts.
#include <cstdint>
#include <vector>

#include "platform/engine/Scene.h"

namespace platform::ui {

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    int sortingOrder = 0;

    // Pixels per canvas unit as of the last update (1 without a scaler).
    float ScaleFactor() const { return scaleFactor_; }
    void UpdateScale();
    // No canvas above it.
    bool IsRootCanvas() const;

    // Brings every live canvas up to date now: scale, layouts, text meshes.
    static void ForceUpdateCanvases();
    // The same, as the frame runs it (not counted).
    static void UpdateCanvases();
    // How many times ForceUpdateCanvases ran in this process.
    static std::int64_t ForcedUpdateCount();
    // Live root canvases on active objects, in drawing order.
    static std::vector<Canvas*> RootCanvasesInDrawOrder();

    void Awake() override;

private:
    float scaleFactor_ = 1;
    std::int64_t serial_ = 0;  // creation order
};

}  // namespace platform::ui
