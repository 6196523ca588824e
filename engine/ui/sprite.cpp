/*
 * Holds RGBA pixels that can be replaced by a decoded image or by raw bytes, raising the version
 * after each success.
 */
#include "engine/ui/sprite.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

namespace engine {

// Starts opaque white; negative sizes become 0, and widening to size_t comes before the
// multiplication so that large sizes do not overflow int32_t.
Texture2D::Texture2D(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * height_ * 4, 255) {}

bool Texture2D::LoadImage(std::span<const uint8_t> encoded) {
    if (encoded.empty()) return false;
    int w = 0, h = 0, channels = 0;
    // Textures keep their first row at the bottom, as the renderer samples them.
    stbi_set_flip_vertically_on_load_thread(1);
    // Asking for 4 channels makes the decoder expand grey or RGB images, so the buffer is w * h *
    // 4 bytes.
    uint8_t* decoded = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w,
                                             &h, &channels, 4);
    if (!decoded) return false;
    width_ = w;
    height_ = h;
    pixels_.assign(decoded, decoded + size_t(w) * h * 4);
    stbi_image_free(decoded);
    ++version_;
    return true;
}

bool Texture2D::SetPixels(std::span<const uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) return false;
    std::copy(rgba.begin(), rgba.end(), pixels_.begin());
    ++version_;
    return true;
}

}  // namespace engine
