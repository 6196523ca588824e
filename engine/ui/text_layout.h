#pragma once
// Where each glyph of a text goes in its rectangle: rich-text markup read, words wrapped,
// lines aligned, the size fitted. Pure arithmetic on the font's metrics, in canvas units;
// the renderer turns the result into pixels. Laid out again only when the text, a setting
// or the rectangle changes (TextLayoutCache), so a HUD that shows the same texts frame
// after frame costs no layout at all.
//
// Lines: a line is (ascent - descent + lineGap) x size x lineSpacing high; the block of
// lines is aligned on the ink box from the first line's ascent to the last line's descent,
// so one line of text sits in the middle of a middle-aligned rectangle. Wrap breaks at the
// last space that fits and breaks a word that fits nowhere; Truncate keeps the lines that
// fit the rectangle's height, from the first.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"

namespace engine {

enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode : uint8_t { Wrap, Overflow };
enum class VerticalWrapMode : uint8_t { Truncate, Overflow };

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array<std::string_view, 9> names{
        "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
        "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
};
template <>
struct EnumNames<HorizontalWrapMode> {
    static constexpr std::array<std::string_view, 2> names{"Wrap", "Overflow"};
};
template <>
struct EnumNames<VerticalWrapMode> {
    static constexpr std::array<std::string_view, 2> names{"Truncate", "Overflow"};
};

struct TextSettings {
    FontStyle fontStyle = FontStyle::Normal;
    int32_t fontSize = 24;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    bool bestFit = false;
    int32_t minSize = 10, maxSize = 40;
    bool richText = true;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct PlacedGlyph {
    uint32_t glyph = 0;
    FontStyle style = FontStyle::Normal;
    float x = 0, y = 0;  ///< the pen on the baseline, canvas units in the text's own space
    float size = 0;      ///< em size, canvas units
    Color color;         ///< the markup's colour, when `colored`
    bool colored = false;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  ///< in reading order; spaces have none
    int32_t fontSize = 0;             ///< the size used (best fit chooses it)
    int32_t lines = 0;
    Vector2 extent{0, 0};  ///< the widest line and the block's height, canvas units
};

// Lays `text` out in `rect` into `out` (its vectors reused).
void LayOutText(std::string_view text, const TextSettings& settings, const Rect& rect,
                TextLayout& out);

class TextLayoutCache {
  public:
    const TextLayout& Get(const std::string& text, const TextSettings& settings, const Rect& rect);

  private:
    std::string text_;
    TextSettings settings_;
    Rect rect_;
    bool valid_ = false;
    TextLayout layout_;
};

}  // namespace engine
