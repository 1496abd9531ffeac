/*
 * Builds a sprite from a picture resource; the size is read first because handing the picture over
 * empties the local pointer.
 */
#include "platform/ui/Image.h"

namespace platform::ui {

std::shared_ptr<Sprite> Sprite::Load(std::string_view path) {
    auto picture = LoadPictureResource(path);
    if (!picture)
        return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->width = static_cast<float>(picture->width);
    sprite->height = static_cast<float>(picture->height);
    sprite->picture = std::move(picture);
    return sprite;
}

}  // namespace platform::ui
