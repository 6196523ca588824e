/*
 * Checks, decodes and writes images, reporting failures as text. WhyNotTexture and
 * LoadTextureImage resolve their path under Assets::Root(), while WritePng uses its path as given.
 * The check and the decoding are separate: a path that passed the check can still fail to load, so
 * callers must handle both.
 */
#include "engine/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "engine/scene/asset.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Puts the root folder's own name in front for messages: with a root ending in "assets", "a/b.png"
// shows as "assets/a/b.png".
std::string Shown(std::string_view assetPath) {
    return (Assets::Root().filename() / fs::path(std::string(assetPath))).generic_string();
}

}  // namespace

std::optional<std::string> WhyNotTexture(std::string_view assetPath) {
    // Templates are instantiated again and again (a guy at each rebirth); the file is
    // looked at once.
    static std::set<std::string, std::less<>> good;
    static std::mutex lock;
    // Held through the file check as well, so threads asking at the same time wait for each other.
    const std::lock_guard<std::mutex> hold(lock);
    if (good.find(assetPath) != good.end()) return std::nullopt;
    const fs::path relative{std::string(assetPath)};
    const std::string expected = "an image under the assets folder that stb_image reads";
    // Joining an absolute path to the root would discard the root, so it is refused before the
    // join.
    if (relative.is_absolute() || relative.empty())
        return expected + " (a path such as \"textures/floor.png\"), not \"" +
               std::string(assetPath) + "\"";
    const fs::path full = Assets::Root() / relative;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec))
        return expected + ", but there is no file " + Shown(assetPath);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(full.string().c_str(), &w, &h, &channels))
        return expected + ", but " + Shown(assetPath) + " is not one (" + stbi_failure_reason() +
               ")";
    // Only good paths are remembered: a failed one is looked at again, so a file added later is
    // found.
    good.emplace(assetPath);
    return std::nullopt;
}

bool LoadTextureImage(std::string_view assetPath, Bitmap& out, std::string* error) {
    const fs::path full = Assets::Root() / fs::path(std::string(assetPath));
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA whatever the file holds; `channels` receives the file's own count
    // and must not be used to size the buffer.
    stbi_uc* pixels = stbi_load(full.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = Shown(assetPath) + ": " + stbi_failure_reason();
        return false;
    }
    out.width = w;
    out.height = h;
    // Widened before multiplying so that a large picture does not overflow int; 256 x 128 gives
    // 131072 bytes.
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool WritePng(const std::string& path, const Bitmap& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "no image to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        if (error) *error = "cannot write the PNG file " + path;
        return false;
    }
    return true;
}

}  // namespace engine
