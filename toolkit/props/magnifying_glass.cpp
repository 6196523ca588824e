/*
 * Links a camera to a UI image through one texture. Start checks both references, sets up the
 * camera's projection, then hands the same texture to the camera as its target and to a new sprite
 * as its picture, so what the camera draws appears in the image.
 */
#include "toolkit/props/magnifying_glass.h"

#include <stdexcept>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/sprite.h"

void MagnifyingGlass::Start() {
    engine::Camera* camera = c.Get();
    engine::Image* shown = image.Get();
    // Both before either is touched: a half-wired magnifier changes nothing.
    if (!camera) throw std::invalid_argument("MagnifyingGlass: the camera `c` is not set");
    if (!shown) throw std::invalid_argument("MagnifyingGlass: `image` is not set");
    camera->orthographic(true);
    camera->orthographicSize(size);
    renderTexture = std::make_shared<engine::RenderTexture>(kTextureSize, kTextureSize, kDepthBits,
                                                            engine::RenderTextureFormat::ARGB32);
    camera->targetTexture(renderTexture);
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = gameObject().name();
    sprite->texture = renderTexture->texture();
    // From the origin over all 256 x 256 texels, so the sprite crops nothing.
    sprite->rect = {0, 0, static_cast<float>(kTextureSize), static_cast<float>(kTextureSize)};
    shown->sprite(std::move(sprite));
}

void MagnifyingGlass::Fields(engine::FieldVisitor& v) {
    v("size", size);
    v("c", c);
    v("image", image);
}
