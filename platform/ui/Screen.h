#pragma once
// Screen size of the current Player (its app facts). Main thread only.

namespace platform::ui {

struct Screen {
    static int Width();
    static int Height();
};

}  // namespace platform::ui
