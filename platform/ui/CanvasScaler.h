#pragma once
// Scales a canvas with the screen: the canvas has the reference resolution
// in canvas units, matched to the screen's width (0), height (1) or between.
#include "platform/engine/Scene.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

class CanvasScaler : public Component {
public:
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0;  // 0 = width, 1 = height

    // Pixels per canvas unit for a screen of this size: the width and height
    // ratios to the reference, blended in log space by the match value.
    float ScaleFactorFor(float screenWidth, float screenHeight) const;
};

}  // namespace platform::ui
