#pragma once
// A canvas: the root of a UI tree. Its scale factor comes from the
// CanvasScaler on the same object and is recomputed on update.
#include <cstdint>

#include "platform/engine/Scene.h"

namespace platform::ui {

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    // Pixels per canvas unit as of the last update (1 without a scaler).
    float ScaleFactor() const { return scaleFactor_; }
    void UpdateScale();

    // Brings every live canvas up to date with its scaler and the screen.
    static void ForceUpdateCanvases();
    // How many times ForceUpdateCanvases ran in this process.
    static std::int64_t ForcedUpdateCount();

    void Awake() override { UpdateScale(); }

private:
    float scaleFactor_ = 1;
};

}  // namespace platform::ui
