/*
 * Loads the four faces and answers glyph queries through stb_truetype. Get builds a Font per style
 * on first request and hands it out only if the constructor could parse the data, so the queries
 * may use face_ unchecked. Metrics are stored or returned in ems through emScale_; Box and
 * Rasterize multiply that scale by a pixel size.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/asset.h"

namespace engine {

// stbtt_fontinfo keeps a pointer into the bytes it was initialised with, so data_ must stay alive
// and unmodified as long as the face.
struct Font::Face {
    stbtt_fontinfo info;
};

namespace {

constexpr std::array<std::string_view, 4> kFiles{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                                 "DejaVuSans-Oblique.ttf",
                                                 "DejaVuSans-BoldOblique.ttf"};
constexpr std::string_view kSystemFolder = "/usr/share/fonts/truetype/dejavu";

// The first path that opens wins, even if its file proves empty; an empty result therefore means
// nothing usable was read.
std::vector<uint8_t> ReadFontFile(std::string_view name) {
    const std::filesystem::path candidates[] = {Assets::Root() / "fonts" / name,
                                                std::filesystem::path(kSystemFolder) / name};
    for (const std::filesystem::path& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return {};
}

}  // namespace

const Font* Font::Get(FontStyle style) {
    struct Slot {
        std::unique_ptr<Font> font;
        bool tried = false;
    };
    static std::array<Slot, 4> slots;
    // A value outside the enum is treated as Normal.
    const size_t i = static_cast<size_t>(style) < slots.size() ? static_cast<size_t>(style) : 0;
    Slot& slot = slots[i];
    if (!slot.tried) {
        // Set before loading, so a failed style is neither read nor logged again on later calls.
        slot.tried = true;
        std::vector<uint8_t> data = ReadFontFile(kFiles[i]);
        if (!data.empty()) {
            std::unique_ptr<Font> font(new Font(std::move(data)));
            if (font->valid()) slot.font = std::move(font);
        }
        // Only the upright styles warn: a missing slanted one falls through to its upright face,
        // whose own load warns if that fails too.
        if (!slot.font && i < 2)
            Log::Warning("No font " + std::string(kFiles[i]) + " under " +
                         (Assets::Root() / "fonts").string() + " or " + std::string(kSystemFolder) +
                         ": texts in it are not drawn");
    }
    // Slanted text reads better upright than not at all.
    if (!slot.font && i >= 2) return Get(i == 2 ? FontStyle::Normal : FontStyle::Bold);
    // The slot keeps ownership; callers must not delete the pointer.
    return slot.font.get();
}

Font::Font(std::vector<uint8_t> data) : data_(std::move(data)) {
    auto face = std::make_unique<Face>();
    const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    // Returning here leaves face_ null, which is how valid() tells Get to discard the font.
    if (offset < 0 || !stbtt_InitFont(&face->info, data_.data(), offset)) return;
    face_ = std::move(face);
    const stbtt_fontinfo* info = &face_->info;
    // One em mapped to one pixel gives 1 / units per em: with 2048 units, an advance of 1024
    // becomes 0.5 em.
    emScale_ = stbtt_ScaleForMappingEmToPixels(info, 1);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * emScale_;
    descent_ = static_cast<float>(descent) * emScale_;
    lineGap_ = static_cast<float>(gap) * emScale_;
    for (int c = 0; c < 128; ++c) {
        ascii_[c] = static_cast<uint32_t>(stbtt_FindGlyphIndex(info, c));
    }
}

Font::~Font() = default;

uint32_t Font::GlyphIndex(char32_t codepoint) const {
    if (codepoint < 128) return ascii_[codepoint];
    return static_cast<uint32_t>(stbtt_FindGlyphIndex(&face_->info, static_cast<int>(codepoint)));
}

float Font::Advance(uint32_t glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face_->info, static_cast<int>(glyph), &advance, &bearing);
    return static_cast<float>(advance) * emScale_;
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face_->info, static_cast<int>(left),
                                                        static_cast<int>(right))) *
           emScale_;
}

// The box is rounded out to whole pixels; a glyph without an outline, such as the space, gives an
// empty one.
GlyphBox Font::Box(uint32_t glyph, int32_t pixelSize) const {
    const float scale = emScale_ * static_cast<float>(pixelSize);
    GlyphBox b;
    stbtt_GetGlyphBitmapBox(&face_->info, static_cast<int>(glyph), scale, scale, &b.x0, &b.y0,
                            &b.x1, &b.y1);
    return b;
}

// Must use the same scale as Box, or the bitmap would not match the box the caller sized `out` by.
// `out` needs height() rows of `stride` bytes, with `stride` at least width().
void Font::Rasterize(uint32_t glyph, int32_t pixelSize, uint8_t* out, int32_t stride) const {
    const GlyphBox b = Box(glyph, pixelSize);
    const float scale = emScale_ * static_cast<float>(pixelSize);
    stbtt_MakeGlyphBitmap(&face_->info, out, b.width(), b.height(), stride, scale, scale,
                          static_cast<int>(glyph));
}

}  // namespace engine
