#pragma once
// Screen of the current Player: its size (the app facts) and orientation,
// both settable (tests, the player's --screen). Main thread only.

#include <optional>
#include <string_view>

namespace platform::ui {

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
// "portrait", "portrait-upside-down", "landscape-left", "landscape-right",
// "auto-rotation", "unknown"; nullopt for any other text.
std::optional<ScreenOrientation> ParseScreenOrientation(std::string_view name);

struct Screen {
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
    // As set, else Portrait when the screen is taller than wide, else LandscapeLeft.
    static ScreenOrientation Orientation();
    // A portrait orientation on a wider screen, or a landscape one on a
    // taller screen, swaps width and height (the others keep the size).
    static void SetOrientation(ScreenOrientation orientation);
    static void ResetOrientation();  // back to following the size
};

}  // namespace platform::ui
