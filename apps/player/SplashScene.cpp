/*
 * Builds two object trees in the player: the splash canvas with its coloured background, and the
 * entry object whose component is returned. The background is made before the scaler, because the
 * scaler is given the address of its RectTransform.
 */
#include "apps/player/SplashScene.h"

#include <memory>

#include "launcher/AppCanvasScaler.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace player {

Quorvel::Launcher::AppEntry& BuildSplashScene(platform::Player& player) {
    // The canvas first, its background under it (drawn over the screen).
    auto canvas = player.CreateObject("SplashCanvas");
    canvas->AddComponent<platform::ui::RectTransform>();
    auto background = player.CreateObject("SplashBackground", canvas.get());
    auto& bg = background->AddComponent<platform::ui::RectTransform>();
    auto& picture = background->AddComponent<platform::ui::Image>();
    // A pixel-less sprite: drawn as its colour.
    picture.sprite = std::make_shared<platform::ui::Sprite>(kSplashPictureWidth, kSplashPictureHeight);
    picture.color = kSplashColor;
    canvas->AddComponent<platform::ui::CanvasScaler>().referenceResolution = {
        kSplashReferenceWidth, kSplashReferenceHeight};
    // A raw pointer: the background must exist for as long as the scaler uses it.
    canvas->AddComponent<Quorvel::Launcher::AppCanvasScaler>().bg = &bg;
    canvas->AddComponent<platform::ui::Canvas>();

    auto entry = player.CreateObject("AppEntry");
    // The reference is good only while the entry object lives.
    return entry->AddComponent<Quorvel::Launcher::AppEntry>();
}

}  // namespace player
