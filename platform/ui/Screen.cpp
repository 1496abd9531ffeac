#include "platform/ui/Screen.h"

#include <optional>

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
    auto& facts = Player::Current().Facts();
    facts.screenWidth = width;
    facts.screenHeight = height;
}

ScreenOrientation Screen::Orientation() {
    if (SetOrientationValue())
        return *SetOrientationValue();
    return Height() > Width() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    SetOrientationValue() = orientation;
}

void Screen::ResetOrientation() {
    SetOrientationValue().reset();
}

}  // namespace platform::ui
