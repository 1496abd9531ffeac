#include "platform/ui/Screen.h"

#include "platform/engine/Player.h"

namespace platform::ui {

int Screen::Width() {
    return Player::Current().Facts().screenWidth;
}
int Screen::Height() {
    return Player::Current().Facts().screenHeight;
}

}  // namespace platform::ui
