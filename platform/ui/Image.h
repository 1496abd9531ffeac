#pragma once
// An image that shows a sprite (a picture of a known pixel size).
#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

struct Sprite {
    float width = 0;
    float height = 0;
    Vector2 Size() const { return {width, height}; }
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;  // null: no picture
};

}  // namespace platform::ui
