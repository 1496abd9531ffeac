#pragma once
// An image: a sprite drawn scaled to the object's rectangle, tinted by the
// colour; without a picture (or without a sprite) a solid rectangle of the
// colour.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

struct Sprite {
    Sprite() = default;
    Sprite(float w, float h, std::shared_ptr<const Picture> p = nullptr)
        : width(w), height(h), picture(std::move(p)) {}

    float width = 0;
    float height = 0;
    std::shared_ptr<const Picture> picture;  // null: a pixel-less sprite
    Vector2 Size() const { return {width, height}; }

    // The sprite of the picture resource "<path>.png"; null when there is none.
    static std::shared_ptr<Sprite> Load(std::string_view path);
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;  // null: a solid rectangle
    // The sprite's size (0 without one).
    Vector2 PreferredSize() const { return sprite ? sprite->Size() : Vector2{}; }
};

}  // namespace platform::ui
