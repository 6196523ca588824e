#pragma once
// A picture a camera draws into instead of the screen (Camera::targetTexture), for UI
// images to show: a magnifier, a mirror, a minimap. Its pixels live in a Texture2D that a
// Sprite can point at; the renderer draws each camera with a target texture before the
// main view of every frame and reads the picture back into it.
//
// Until a renderer has drawn into it (and in a headless run no renderer ever does) it
// holds a stand-in: a grey checkerboard, so that a picture nobody has drawn is plainly a
// placeholder rather than a black square that looks like a broken camera.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/enum_names.h"

namespace engine {

class Texture2D;

// 8 bits each for alpha, red, green and blue, as the picture is kept (the pixels
// themselves are laid out as Texture2D keeps them: red, green, blue, alpha).
enum class RenderTextureFormat : int32_t { ARGB32 };

template <>
struct EnumNames<RenderTextureFormat> {
    static constexpr std::array<std::string_view, 1> names{"ARGB32"};
};

class RenderTexture {
  public:
    // `depth`: bits of the depth buffer the camera draws with: 0 (none), 16 or 24 (any
    // other count takes the nearest of them). The size is clamped to 1 .. 8192 pixels.
    RenderTexture(int32_t width, int32_t height, int32_t depth,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // The picture, rows from the bottom; what a UI image's sprite shows.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // How many frames a renderer has drawn into it; 0 while it holds the stand-in.
    uint64_t renderCount() const { return renderCount_; }

    // For the renderer: the picture of a frame just drawn, laid out as texture()'s pixels.
    void Rendered(std::span<const uint8_t> rgba);

  private:
    int32_t width_, height_, depth_;
    RenderTextureFormat format_;
    std::shared_ptr<Texture2D> texture_;
    uint64_t renderCount_ = 0;
};

}  // namespace engine
