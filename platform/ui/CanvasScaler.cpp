/*
 * Turns a screen size into a canvas scale, falling back to 1 where a ratio or its logarithm would
 * be undefined.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

float CanvasScaler::ScaleFactorFor(float screenWidth, float screenHeight) const {
    if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0 ||
        referenceResolution.y <= 0)
        return 1;
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screenWidth / referenceResolution.x);
    const float logHeight = std::log2(screenHeight / referenceResolution.y);
    // Twice the reference width at the same height, match 0.5: logs 1 and 0 blend to 0.5, giving
    // about 1.414.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

}  // namespace platform::ui
