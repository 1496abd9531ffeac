/*
 * Reads and writes the screen size in the current Player's facts and keeps an optional orientation
 * beside it. While none is set, the orientation follows from the size at each call; setting one
 * may swap the size to match. The orientation is one static value, not part of the Player, so it
 * stays in force when the current Player changes.
 */
#include "platform/ui/Screen.h"

#include <optional>
#include <utility>

#include "platform/engine/Player.h"

namespace platform::ui {
namespace {

// Main thread.
std::optional<ScreenOrientation>& SetOrientationValue() {
    static std::optional<ScreenOrientation> orientation;
    return orientation;
}

}  // namespace

int Screen::Width() {
    return Player::Current().Facts().screenWidth;
}
int Screen::Height() {
    return Player::Current().Facts().screenHeight;
}

void Screen::SetSize(int width, int height) {
    // A set orientation is left as it is, even when the new size has the other shape.
    auto& facts = Player::Current().Facts();
    facts.screenWidth = width;
    facts.screenHeight = height;
}

ScreenOrientation Screen::Orientation() {
    if (SetOrientationValue())
        return *SetOrientationValue();
    // A square screen counts as LandscapeLeft.
    return Height() > Width() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    SetOrientationValue() = orientation;
    // A turn between portrait and landscape swaps the size.
    const bool portrait = orientation == ScreenOrientation::Portrait ||
                          orientation == ScreenOrientation::PortraitUpsideDown;
    const bool landscape = orientation == ScreenOrientation::LandscapeLeft ||
                           orientation == ScreenOrientation::LandscapeRight;
    // Both sides are read before SetSize overwrites them. Portrait on 1920 x 1080 gives 1080 x
    // 1920; a square screen stays as it is.
    const int w = Width(), h = Height();
    if ((portrait && w > h) || (landscape && h > w))
        SetSize(h, w);
}

std::optional<ScreenOrientation> ParseScreenOrientation(std::string_view name) {
    static constexpr std::pair<std::string_view, ScreenOrientation> kNames[] = {
        {"unknown", ScreenOrientation::Unknown},
        {"portrait", ScreenOrientation::Portrait},
        {"portrait-upside-down", ScreenOrientation::PortraitUpsideDown},
        {"landscape-left", ScreenOrientation::LandscapeLeft},
        {"landscape-right", ScreenOrientation::LandscapeRight},
        {"auto-rotation", ScreenOrientation::AutoRotation}};
    for (const auto& [n, o] : kNames) {
        // The match is exact, including upper and lower case.
        if (n == name)
            return o;
    }
    return std::nullopt;
}

void Screen::ResetOrientation() {
    // A swap made by SetOrientation is not undone, so the derived orientation starts from the
    // present size.
    SetOrientationValue().reset();
}

}  // namespace platform::ui
