#pragma once
// The player's first scene: the splash canvas with its background and the
// AppEntry object that boots the game.
#include "launcher/AppEntry.h"
#include "platform/engine/Player.h"
#include "platform/ui/Color.h"

namespace player {

// Reference resolution of the splash canvas and size of its background picture.
inline constexpr float kSplashReferenceWidth = 1920;
inline constexpr float kSplashReferenceHeight = 1080;
inline constexpr float kSplashPictureWidth = 2048;
inline constexpr float kSplashPictureHeight = 1152;
inline constexpr platform::ui::Color kSplashColor{0.09f, 0.11f, 0.16f, 1};

Quorvel::Launcher::AppEntry& BuildSplashScene(platform::Player& player);

}  // namespace player
