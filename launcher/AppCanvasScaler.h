#pragma once
// The splash canvas's scaler: matches the canvas to the screen's width or
// height by the aspect ratio, and sizes the background so that its picture
// covers the whole screen keeping its aspect. Needs a CanvasScaler on the
// same object, added before this component.
#include "platform/engine/Scene.h"
#include "platform/ui/RectTransform.h"

namespace Quorvel::Launcher {

class AppCanvasScaler : public platform::Component {
public:
    // The splash background's rectangle (with its Image); set in the scene.
    platform::ui::RectTransform* bg = nullptr;

    // Screens narrower than this ratio match the width, the others the height.
    static constexpr float MatchHeightRatio = 1.77f;

    void Awake() override;
    void Start() override;
};

}  // namespace Quorvel::Launcher
