#pragma once
// Images in and out: textures read with stb_image from the assets folder, screenshots
// written with stb_image_write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Pixels in memory (the UI's Image is an element that shows a picture).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first, four bytes a pixel
};

// Why the asset path (relative to Assets::Root(), extension included) is no texture, for a
// content error's "expected" part; nullopt when stb_image can read it. Only the header is
// read, and a path found good once is not looked at again.
std::optional<std::string> WhyNotTexture(std::string_view assetPath);

// Decodes an image from the assets folder into RGBA; false with the reason in `error`.
bool LoadTextureImage(std::string_view assetPath, Bitmap& out, std::string* error);

// Writes `image` as a PNG file; false with the reason in `error`.
bool WritePng(const std::string& path, const Bitmap& image, std::string* error);

}  // namespace engine
