#pragma once
// The UI's typeface: DejaVu Sans, in four styles, read with stb_truetype. Sizes here are in
// ems (multiply by a font size to get canvas units) or, for bitmaps, in whole pixels: the
// renderer rasterizes each glyph at the pixel size it is shown at, so text stays crisp at any
// window size.
//
// The files are looked for under the asset root's "fonts" folder first (a build that ships
// its own fonts), then where Debian's fonts-dejavu-core puts them.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"

namespace engine {

enum class FontStyle : uint8_t { Normal, Bold, Italic, BoldAndItalic };

template <>
struct EnumNames<FontStyle> {
    static constexpr std::array<std::string_view, 4> names{"Normal", "Bold", "Italic",
                                                           "BoldAndItalic"};
};

// A glyph's bitmap at one pixel size: its box relative to the pen on the baseline, in
// pixels with y down (y0 is negative above the baseline), as stb_truetype gives it.
struct GlyphBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t width() const { return x1 - x0; }
    int32_t height() const { return y1 - y0; }
};

class Font {
  public:
    // The face for a style, loaded on first use; nullptr (said once in the log) when its
    // file is nowhere to be found. A missing oblique falls back to the upright face.
    static const Font* Get(FontStyle style);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Above the baseline, below it (negative) and between lines, in ems.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineGap() const { return lineGap_; }

    // 0 is the font's box for characters it lacks.
    uint32_t GlyphIndex(char32_t codepoint) const;
    // How far the pen moves after the glyph, and the pair's kerning, in ems.
    float Advance(uint32_t glyph) const;
    float Kerning(uint32_t left, uint32_t right) const;

    GlyphBox Box(uint32_t glyph, int32_t pixelSize) const;
    // Writes the glyph's coverage (0 to 255) at `pixelSize` into a box of Box()'s size,
    // `stride` bytes a row.
    void Rasterize(uint32_t glyph, int32_t pixelSize, uint8_t* out, int32_t stride) const;

  private:
    struct Face;
    explicit Font(std::vector<uint8_t> data);
    bool valid() const { return face_ != nullptr; }

    std::vector<uint8_t> data_;
    std::unique_ptr<Face> face_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    float emScale_ = 0;                  // font units to ems
    std::array<uint32_t, 128> ascii_{};  // the glyphs of the usual characters, looked up once
};

}  // namespace engine
