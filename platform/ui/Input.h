#pragma once
// The pointer as the frame's updates see it: whether button 0 went down in
// this frame, and where the pointer is (screen pixels, origin lower-left,
// y up). A press (the test driver's and the walk's clicks) shows in the
// next frame's updates, before them; two presses before that frame count
// once, at the last point. Main thread only.
#include "platform/ui/Vector2.h"

namespace platform::ui {

struct Input {
    // Button 0 (the only one) went down in this frame.
    static bool GetMouseButtonDown(int button);
    static Vector2 MousePosition();
    // Button 0 goes down at `point` in the next frame.
    static void PressPointer(Vector2 point);
};

}  // namespace platform::ui
