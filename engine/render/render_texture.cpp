/*
 * Makes a camera's target picture: the constructor fixes size and depth and paints a checkerboard,
 * which stays until Rendered replaces it with a drawn frame.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <vector>

#include "engine/ui/sprite.h"

namespace engine {

namespace {

constexpr int32_t kMaxSize = 8192;
constexpr int32_t kSquare = 16;  // of the stand-in's checkerboard, pixels

// Ties go down: 8 gives 0, 9 to 20 give 16, and 21 gives 24.
int32_t DepthBits(int32_t asked) {
    if (asked <= 8) return 0;
    return asked <= 20 ? 16 : 24;
}

}  // namespace

// The texture is built from the clamped members, so those must stay declared before it.
RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth,
                             RenderTextureFormat format)
    : width_(std::clamp(width, 1, kMaxSize)),
      height_(std::clamp(height, 1, kMaxSize)),
      depth_(DepthBits(depth)),
      format_(format),
      texture_(std::make_shared<Texture2D>(width_, height_)) {
    std::vector<uint8_t> standIn(static_cast<size_t>(width_) * height_ * 4);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            // Pixel (16, 0) gives 1 + 0, odd, so dark.
            const bool light = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            uint8_t* p = standIn.data() + (static_cast<size_t>(y) * width_ + x) * 4;
            p[0] = p[1] = p[2] = light ? 160 : 112;
            p[3] = 255;
        }
    texture_->SetPixels(standIn);
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::Rendered(std::span<const uint8_t> rgba) {
    // A rejected picture leaves the count alone.
    if (texture_->SetPixels(rgba)) ++renderCount_;
}

}  // namespace engine
