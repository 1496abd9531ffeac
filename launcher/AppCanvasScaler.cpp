/*
 * Fits the splash canvas and its background to the screen in two steps. Awake chooses the side the
 * canvas follows and stores it in the scaler; Start reads that choice back to turn a size in
 * pixels into canvas units, so Awake has to run first.
 */
#include "launcher/AppCanvasScaler.h"

#include <algorithm>

#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace Quorvel::Launcher {

void AppCanvasScaler::Awake() {
    auto* scaler = Owner().GetComponent<platform::ui::CanvasScaler>();
    if (scaler == nullptr) {
        return;
    }
    const float ratio = static_cast<float>(platform::ui::Screen::Width()) /
                        static_cast<float>(platform::ui::Screen::Height());
    scaler->matchWidthOrHeight = ratio < MatchHeightRatio ? 0.0f : 1.0f;
}

void AppCanvasScaler::Start() {
    if (bg == nullptr) {
        return;
    }
    platform::ui::Canvas::ForceUpdateCanvases();
    const auto* image = bg->Owner().GetComponent<platform::ui::Image>();
    const auto* scaler = Owner().GetComponent<platform::ui::CanvasScaler>();
    if (image == nullptr || !image->sprite || scaler == nullptr) {
        return;
    }
    const platform::ui::Sprite& picture = *image->sprite;
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    const float screenWidth = static_cast<float>(platform::ui::Screen::Width());
    const float screenHeight = static_cast<float>(platform::ui::Screen::Height());
    // The larger factor covers both sides. A 1920x1080 picture on a 2400x1080 screen gives
    // max(1.25, 1) = 1.25, so 2400x1350 pixels with the excess height cut off.
    const float s = std::max(screenWidth / picture.width, screenHeight / picture.height);
    // Canvas units per pixel along the matched side: with a reference height of 720 on that
    // screen, 720 / 1080 turns 2400x1350 pixels into 1600x900 units.
    const float k = scaler->matchWidthOrHeight == 0 ? scaler->referenceResolution.x / screenWidth
                                                    : scaler->referenceResolution.y / screenHeight;
    bg->sizeDelta = {picture.width * s * k, picture.height * s * k};
}

}  // namespace Quorvel::Launcher
