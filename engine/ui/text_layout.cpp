/*
 * Turns a string with optional markup into positioned glyphs inside a rectangle. Parse makes a
 * styled Char for each shown character; Arrange measures them, breaks them into lines and reports
 * whether the block fits. LayOutText runs Arrange for each size that best fit tries and once more
 * for the chosen size, then places the lines from the top down. The working data sits in one
 * static Scratch, where metrics[k] belongs to chars[k] and lines hold index ranges into both, so
 * new chars need a new Arrange before placing.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// One character of the text once the markup is read, in the style it is shown in.
struct Char {
    char32_t codepoint = 0;
    FontStyle style = FontStyle::Normal;
    float sizeOverride = 0;  // a <size> run's size; 0 takes the text's
    Color color;
    // Tells whether markup set the colour; if not, `color` is only its default and means nothing.
    bool colored = false;
};

// Resolved for one base size.
struct Metric {
    const Font* font = nullptr;
    uint32_t glyph = 0;
    float size = 0;
    float advance = 0;
};

// The range leaves out the newline or the space the line was broken at. Descent is zero or
// negative, and height is the distance from the previous line's baseline.
struct Line {
    size_t begin = 0, end = 0;  // chars [begin, end)
    float width = 0;
    float ascent = 0, descent = 0, height = 0;
};

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

// Decodes one UTF-8 character at i, which must be inside s, and moves i past it. The bytes E2 82
// AC have two continuation bytes and give 2, then 0x82, then 0x20AC.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Covers a byte that cannot start a character and a sequence cut off by the end of the text.
    // Moving on by a single byte lets decoding pick up again at the next valid start.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;  // a stray byte shows as the replacement box rather than vanishing
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

bool ParseHex(std::string_view hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    uint32_t v = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    // The end check refuses trailing characters that are not hex digits, since from_chars stops at
    // them without an error.
    if (error != std::errc() || end != hex.data() + hex.size()) return false;
    // Six digits get full alpha appended, so FF8000 is read as FF8000FF and both forms unpack
    // alike.
    if (hex.size() == 6) v = (v << 8) | 0xFF;
    out = {static_cast<float>((v >> 24) & 0xFF) / 255.0f,
           static_cast<float>((v >> 16) & 0xFF) / 255.0f,
           static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
    return true;
}

bool ParseColor(std::string_view value, Color& out) {
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (!value.empty() && value.front() == '#') return ParseHex(value.substr(1), out);
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named kNames[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},       {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}},
    };
    for (const Named& n : kNames)
        if (n.name == value) {
            out = n.color;
            return true;
        }
    return false;
}

// The styles open at the present point of the text. Bold and italic are counted and colours and
// sizes stacked, each on its own, so tags of different kinds may close in any order and the
// innermost colour or size applies.
struct Markup {
    std::vector<Color> colors;
    std::vector<float> sizes;
    int bold = 0, italic = 0;

    // Applies the tag between '<' and '>'; false when it is no tag we know, which then
    // shows as written.
    bool Apply(std::string_view tag) {
        if (tag == "b") return ++bold, true;
        // A closing tag with nothing open is refused, which makes Parse show it as text.
        if (tag == "/b") return bold > 0 ? (--bold, true) : false;
        if (tag == "i") return ++italic, true;
        if (tag == "/i") return italic > 0 ? (--italic, true) : false;
        if (tag == "/color") return colors.empty() ? false : (colors.pop_back(), true);
        if (tag == "/size") return sizes.empty() ? false : (sizes.pop_back(), true);
        if (tag.starts_with("color=")) {
            Color c;
            if (!ParseColor(tag.substr(6), c)) return false;
            colors.push_back(c);
            return true;
        }
        if (tag.starts_with("size=")) {
            std::string_view value = tag.substr(5);
            float size = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), size);
            // The whole value must be a number, so "50%" is refused; writing the test as !(size >
            // 0) turns away NaN along with zero and negative sizes.
            if (error != std::errc() || end != value.data() + value.size() || !(size > 0))
                return false;
            sizes.push_back(size);
            return true;
        }
        return false;
    }
    FontStyle style(FontStyle base) const {
        const bool b = bold > 0 || base == FontStyle::Bold || base == FontStyle::BoldAndItalic;
        const bool i = italic > 0 || base == FontStyle::Italic || base == FontStyle::BoldAndItalic;
        return b && i ? FontStyle::BoldAndItalic
               : b    ? FontStyle::Bold
               : i    ? FontStyle::Italic
                      : FontStyle::Normal;
    }
};

void Parse(std::string_view text, const TextSettings& s, std::vector<Char>& out) {
    out.clear();
    Markup markup;
    size_t i = 0;
    while (i < text.size()) {
        if (s.richText && text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            // If the tag is refused, i has not moved, and the '<' is decoded below as an ordinary
            // character.
            if (close != std::string_view::npos &&
                markup.Apply(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        Char c;
        c.codepoint = NextCodepoint(text, i);
        // Dropped so that a CR LF pair makes one line break.
        if (c.codepoint == '\r') continue;
        c.style = markup.style(s.fontStyle);
        if (!markup.sizes.empty()) c.sizeOverride = markup.sizes.back();
        if (!markup.colors.empty()) {
            c.color = markup.colors.back();
            c.colored = true;
        }
        out.push_back(c);
    }
}

void Measure(const std::vector<Char>& chars, float baseSize, std::vector<Metric>& out) {
    out.resize(chars.size());
    for (size_t k = 0; k < chars.size(); ++k) {
        Metric& m = out[k];
        const Char& c = chars[k];
        m.font = Font::Get(c.style);
        // A size from markup is absolute: it stays the same while best fit tries different base
        // sizes.
        m.size = c.sizeOverride > 0 ? c.sizeOverride : baseSize;
        if (!m.font || c.codepoint == '\n') {
            m.glyph = 0;
            m.advance = 0;
            continue;
        }
        // Tabs and no-break spaces borrow the plain space's glyph and so its width.
        m.glyph = m.font->GlyphIndex(IsSpace(c.codepoint) ? U' ' : c.codepoint);
        m.advance = m.font->Advance(m.glyph) * m.size;
    }
}

// The pen's step from char k-1 to char k inside one line: the advance plus the pair's kerning.
float Step(const std::vector<Metric>& m, size_t k, size_t lineBegin) {
    float step = m[k].advance;
    // Kerning applies only between neighbours of the same font and size on the same line; the
    // first character of a line has no partner, whatever ended the line before.
    if (k > lineBegin && m[k].font && m[k].font == m[k - 1].font && m[k].size == m[k - 1].size)
        step += m[k].font->Kerning(m[k - 1].glyph, m[k].glyph) * m[k].size;
    return step;
}

// Breaks into lines; says whether a word had to be broken because it fits on no line.
bool BreakLines(const std::vector<Char>& chars, const std::vector<Metric>& m, float limit,
                std::vector<Line>& lines) {
    lines.clear();
    bool brokeWord = false;
    size_t begin = 0;
    // The bound is inclusive so that empty text, or text ending in a newline, still yields an
    // empty last line.
    while (begin <= chars.size()) {
        Line line;
        line.begin = begin;
        float width = 0, widthAtSpace = 0;
        size_t lastSpace = SIZE_MAX;
        size_t k = begin;
        size_t next = chars.size() + 1;  // where the next line starts; past the end: no more
        for (; k < chars.size(); ++k) {
            if (chars[k].codepoint == '\n') {
                next = k + 1;
                break;
            }
            const float step = Step(m, k, begin);
            if (IsSpace(chars[k].codepoint)) {
                lastSpace = k;
                widthAtSpace = width;
            } else if (width + step > limit && k > begin) {
                // A space that opens the line is no use as a break, as it would leave the line
                // empty.
                if (lastSpace != SIZE_MAX && lastSpace > begin) {
                    k = lastSpace;
                    width = widthAtSpace;
                    next = lastSpace + 1;
                } else {
                    // The word is cut before this character. Since k > begin, the line already
                    // holds at least one character, so the loop moves forward even when the limit
                    // is tiny.
                    brokeWord = true;
                    next = k;
                }
                break;
            }
            width += step;
        }
        line.end = k;
        // Trailing spaces take no room at the line's end.
        float trimmed = width;
        // Takes off the same steps that were added, kerning included, so centred and right-aligned
        // lines align by their visible end.
        for (size_t t = line.end; t > line.begin && IsSpace(chars[t - 1].codepoint); --t)
            trimmed -= Step(m, t - 1, begin);
        line.width = std::max(trimmed, 0.0f);
        lines.push_back(line);
        if (next > chars.size()) break;
        begin = next;
    }
    return brokeWord;
}

void LineMetrics(const std::vector<Metric>& m, float baseSize, float spacing, Line& line) {
    const Font* base = Font::Get(FontStyle::Normal);
    float ascent = 0, descent = 0, height = 0;
    bool any = false;
    for (size_t k = line.begin; k < line.end; ++k) {
        if (!m[k].font) continue;
        any = true;
        ascent = std::max(ascent, m[k].font->ascent() * m[k].size);
        descent = std::min(descent, m[k].font->descent() * m[k].size);
        height =
            std::max(height, (m[k].font->ascent() - m[k].font->descent() + m[k].font->lineGap()) *
                                 m[k].size);
    }
    // A line without measured characters takes the base font's metrics, so blank lines keep their
    // height.
    if (!any && base) {
        ascent = base->ascent() * baseSize;
        descent = base->descent() * baseSize;
        height = (base->ascent() - base->descent() + base->lineGap()) * baseSize;
    }
    line.ascent = ascent;
    line.descent = descent;
    // Spacing scales only the distance between baselines, not the ascent and descent that bound
    // the block.
    line.height = height * spacing;
}

// The ink block of the first `count` lines.
float BlockHeight(const std::vector<Line>& lines, size_t count) {
    if (count == 0) return 0;
    // The first line counts from its ascent and the last down to its descent. Three lines with
    // ascent 8, descent -2 and height 12 give 8 + 2 + 24 = 34.
    float h = lines[0].ascent - lines[count - 1].descent;
    for (size_t i = 1; i < count; ++i) h += lines[i].height;
    return h;
}

struct Scratch {
    std::vector<Char> chars;
    std::vector<Metric> metrics;
    std::vector<Line> lines;
};

// Lines and metrics for one base size; whether they fit the rectangle.
bool Arrange(Scratch& s, const TextSettings& settings, const Rect& rect, float baseSize) {
    Measure(s.chars, baseSize, s.metrics);
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    // The small allowance keeps rounding from wrapping or rejecting text that fits exactly.
    // Without wrapping, only newlines break lines.
    const float limit =
        wrap ? std::max(rect.width, 0.0f) + 1e-3f : std::numeric_limits<float>::infinity();
    const bool brokeWord = BreakLines(s.chars, s.metrics, limit, s.lines);
    float widest = 0;
    for (Line& line : s.lines) {
        LineMetrics(s.metrics, baseSize, settings.lineSpacing, line);
        widest = std::max(widest, line.width);
    }
    const float height = BlockHeight(s.lines, s.lines.size());
    // The width counts even when wrapping is off, so best fit also shrinks long unwrapped lines; a
    // broken word counts as not fitting.
    return !brokeWord && widest <= rect.width + 1e-3f && height <= rect.height + 1e-3f;
}

}  // namespace

void LayOutText(std::string_view text, const TextSettings& settings, const Rect& rect,
                TextLayout& out) {
    static Scratch s;  // the main thread's, kept between layouts
    out.glyphs.clear();
    out.lines = 0;
    out.extent = {0, 0};
    Parse(text, settings, s.chars);

    int32_t size = std::max(settings.fontSize, 1);
    if (settings.bestFit) {
        int32_t lo = std::max(settings.minSize, 1);
        int32_t hi = std::max(settings.maxSize, lo);
        // The smallest size stands if none fits.
        size = lo;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            // The binary search takes it that once a size fails, larger ones fail too. From 10 to
            // 40 it tries 25 first, then 33 if that fits or 17 if not.
            if (Arrange(s, settings, rect, static_cast<float>(mid))) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    out.fontSize = size;
    // Needed after the search too, because the last size tried may not be the one chosen and
    // Scratch holds only the latest arrangement.
    Arrange(s, settings, rect, static_cast<float>(size));

    size_t count = s.lines.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate)
        while (count > 0 && BlockHeight(s.lines, count) > rect.height + 1e-3f) --count;
    if (count == 0) return;

    // Relies on the alignment values running row by row, three to a row: 5 gives column 2 and row
    // 1, the right of the middle row.
    const int column = static_cast<int>(settings.alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(settings.alignment) / 3;     // upper, middle, lower
    const float height = BlockHeight(s.lines, count);
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + rect.height / 2 + height / 2
                                 : rect.y + height;
    // Works downwards with y pointing up: a 34-unit block in the middle of a rectangle from 0 to
    // 100 has its top at 67, and an ascent of 8 puts the first baseline at 59.
    float baseline = top - s.lines[0].ascent;
    for (size_t i = 0; i < count; ++i) {
        const Line& line = s.lines[i];
        if (i > 0) baseline -= line.height;
        float pen = column == 0   ? rect.x
                    : column == 1 ? rect.x + (rect.width - line.width) / 2
                                  : rect.x + rect.width - line.width;
        for (size_t k = line.begin; k < line.end; ++k) {
            const Metric& m = s.metrics[k];
            // Step includes the character's own advance, so taking that off leaves the kerning;
            // the advance follows after the glyph is placed.
            if (k > line.begin) pen += Step(s.metrics, k, line.begin) - m.advance;
            const Char& c = s.chars[k];
            // Spaces and control characters move the pen but produce no glyph.
            if (m.font && !IsSpace(c.codepoint) && c.codepoint >= 0x20) {
                PlacedGlyph g;
                g.glyph = m.glyph;
                g.style = c.style;
                g.x = pen;
                g.y = baseline;
                g.size = m.size;
                g.color = c.color;
                g.colored = c.colored;
                out.glyphs.push_back(g);
            }
            pen += m.advance;
        }
        out.extent.x = std::max(out.extent.x, line.width);
    }
    out.lines = static_cast<int32_t>(count);
    out.extent.y = height;
}

const TextLayout& TextLayoutCache::Get(const std::string& text, const TextSettings& settings,
                                       const Rect& rect) {
    // The rectangle's position is part of the key because glyph positions include it. The text
    // comes last, so the longer comparison runs only when all else matches.
    const bool same = valid_ && settings == settings_ && rect.x == rect_.x && rect.y == rect_.y &&
                      rect.width == rect_.width && rect.height == rect_.height && text == text_;
    if (!same) {
        text_ = text;
        settings_ = settings;
        rect_ = rect;
        valid_ = true;
        LayOutText(text_, settings_, rect_, layout_);
    }
    // The reference is to the cache's own layout, which the next call with different input
    // overwrites.
    return layout_;
}

}  // namespace engine
