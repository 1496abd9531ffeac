/*
 * Keeps the last press as one record of player, frame and point. PressPointer overwrites it and
 * GetMouseButtonDown compares it with the running frame, so a press expires without a reset.
 */
#include "platform/ui/Input.h"

#include <cstdint>

#include "platform/engine/Player.h"

namespace platform::ui {
namespace {

// Main thread.
struct PointerState {
    const Player* player = nullptr;  // the press belongs to this Player's frames
    std::int64_t downFrame = -1;
    Vector2 position;
};

PointerState& State() {
    static PointerState state;
    return state;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
    const auto& s = State();
    return button == 0 && Player::HasCurrent() && s.player == &Player::Current() &&
           s.downFrame == Player::Current().FrameCount();
}

Vector2 Input::MousePosition() {
    return State().position;
}

void Input::PressPointer(Vector2 point) {
    auto& s = State();
    auto& player = Player::Current();
    s.player = &player;
    // Pressed in frame 10, it reads as down only while FrameCount() is 11.
    s.downFrame = player.FrameCount() + 1;
    s.position = point;
}

}  // namespace platform::ui
