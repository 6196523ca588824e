#pragma once
// Images for the UI: a texture of RGBA pixels and a sprite, the part of a texture an image
// element shows.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Texture2D {
  public:
    Texture2D(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Row by row from the bottom, four bytes a pixel.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Decodes a PNG or JPEG image and takes its size and pixels; false (and the texture
    // unchanged) when the bytes are no such image.
    bool LoadImage(std::span<const uint8_t> encoded);
    // Replaces every pixel, the size kept (laid out as pixels()); false, and nothing
    // changed, for a span of another length. A render texture's picture comes in this way.
    bool SetPixels(std::span<const uint8_t> rgba);
    // Goes up whenever the pixels change: whoever keeps a copy (on a GPU, say) takes them
    // again when it differs from the one it took.
    uint64_t version() const { return version_; }

  private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 0;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Sprite {
    std::string name;
    std::shared_ptr<Texture2D> texture;
    Rect rect;                  // in texture pixels
    Vector2 pivot{0.5f, 0.5f};  // as a fraction of the rect
    float pixelsPerUnit = 100;
    // Texture pixels at the left, bottom, right and top edges that a Sliced image keeps at
    // their size (at 100 pixels per unit, one canvas unit a pixel).
    Vector4 border{0, 0, 0, 0};
};

}  // namespace engine
