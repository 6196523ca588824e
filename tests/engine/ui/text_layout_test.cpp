// Where the glyphs of a text go: markup, wrapping, alignment, fitting. On DejaVu Sans as
// Debian installs it; without it there is nothing to lay out, and the tests say so.

#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Font::Get(FontStyle::Normal) || !Font::Get(FontStyle::Bold))
            GTEST_SKIP() << "no DejaVu Sans (fonts-dejavu-core) to lay text out in";
    }
    TextLayout Lay(std::string_view text, TextSettings s, Rect rect = {0, 0, 400, 100}) {
        TextLayout out;
        LayOutText(text, s, rect, out);
        return out;
    }
};

struct Ink {
    float x0 = 1e9f, x1 = -1e9f, baselineTop = -1e9f, baselineBottom = 1e9f;
};

Ink Extent(const TextLayout& l) {
    Ink ink;
    for (const PlacedGlyph& g : l.glyphs) {
        const Font& f = *Font::Get(g.style);
        ink.x0 = std::min(ink.x0, g.x);
        ink.x1 = std::max(ink.x1, g.x + f.Advance(g.glyph) * g.size);
        ink.baselineTop = std::max(ink.baselineTop, g.y);
        ink.baselineBottom = std::min(ink.baselineBottom, g.y);
    }
    return ink;
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLineInTheRectangle) {
    struct Case {
        TextAnchor anchor;
        float left, right;  // where the line may start and end: the rect is 0..400 wide
        float baseline;     // 100 high: top, middle, bottom
    };
    const Font& f = *Font::Get(FontStyle::Normal);
    const float asc = f.ascent() * 20, desc = f.descent() * 20;
    // One line's ink box, from the ascent to the descent, centred on the middle.
    const float middle = 50 - (asc + desc) / 2;
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0, 100 - asc},
        {TextAnchor::MiddleCenter, 1, 1, middle},
        {TextAnchor::LowerRight, 2, 2, -desc},
    };
    TextSettings s;
    s.fontSize = 20;
    const float width = Extent(Lay("Knock", s)).x1 - Extent(Lay("Knock", s)).x0;
    for (const Case& c : cases) {
        s.alignment = c.anchor;
        const TextLayout l = Lay("Knock", s);
        ASSERT_EQ(l.glyphs.size(), 5u) << EnumName(c.anchor);
        const Ink ink = Extent(l);
        const float expectedLeft = c.left == 0 ? 0 : c.left == 1 ? (400 - width) / 2 : 400 - width;
        EXPECT_NEAR(ink.x0, expectedLeft, 0.01f) << EnumName(c.anchor);
        EXPECT_NEAR(ink.baselineTop, c.baseline, 0.01f) << EnumName(c.anchor);
    }
}

TEST_F(TextLayoutTest, WrapBreaksAtSpacesAndOverflowKeepsOneLine) {
    TextSettings s;
    s.fontSize = 20;
    const Rect narrow{0, 0, 70, 200};  // "haul", "the", "bodies": no two fit together
    const TextLayout wrapped = Lay("haul the bodies", s, narrow);
    EXPECT_EQ(wrapped.lines, 3);
    EXPECT_LE(wrapped.extent.x, 70.01f);
    EXPECT_EQ(wrapped.glyphs.size(), 13u);  // spaces have no glyphs
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    const TextLayout one = Lay("haul the bodies", s, narrow);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GT(one.extent.x, 70);
    // A word wider than the line is broken where it must be.
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    EXPECT_GE(Lay("Sasquatchsasquatch", s, narrow).lines, 2);
    // A newline always breaks.
    EXPECT_EQ(Lay("a\nb", s).lines, 2);
}

TEST_F(TextLayoutTest, TruncateKeepsTheLinesThatFit) {
    TextSettings s;
    s.fontSize = 20;
    s.verticalOverflow = VerticalWrapMode::Truncate;
    const TextLayout l = Lay("one\ntwo\nthree", s, {0, 0, 200, 50});
    EXPECT_EQ(l.lines, 2);
    EXPECT_EQ(l.glyphs.size(), 6u);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(Lay("one\ntwo\nthree", s, {0, 0, 200, 50}).lines, 3);
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeThatFits) {
    TextSettings s;
    s.bestFit = true;
    s.minSize = 10;
    s.maxSize = 60;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    const Rect row{0, 0, 160, 32};
    const TextLayout shortName = Lay("Zero", s, row);
    const TextLayout longName = Lay("Sick Rebellious Names", s, row);
    EXPECT_LT(longName.fontSize, shortName.fontSize);
    EXPECT_LE(longName.extent.x, 160.01f);
    EXPECT_LE(shortName.extent.y, 32.01f);
    // One size more would not have fitted.
    TextSettings bigger = s;
    bigger.bestFit = false;
    bigger.fontSize = longName.fontSize + 1;
    EXPECT_GT(Lay("Sick Rebellious Names", bigger, row).extent.x, 160);
    // Nothing fits: the smallest size.
    EXPECT_EQ(Lay("Sick Rebellious Names", s, {0, 0, 5, 5}).fontSize, 10);
}

TEST_F(TextLayoutTest, RichTextColoursAndStylesRunsAndShowsUnknownTagsAsWritten) {
    TextSettings s;
    const TextLayout l = Lay("<color=#00FF00>Idle</color> <b>x</b><color=#FF000080>!</color>", s);
    ASSERT_EQ(l.glyphs.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(l.glyphs[i].colored);
        EXPECT_EQ(l.glyphs[i].color, (Color{0, 1, 0, 1}));
    }
    EXPECT_FALSE(l.glyphs[4].colored);
    EXPECT_EQ(l.glyphs[4].style, FontStyle::Bold);
    EXPECT_NEAR(l.glyphs[5].color.a, 128 / 255.0f, 1e-6f);

    // Not markup: shown as typed; and with rich text off, every tag is.
    EXPECT_EQ(Lay("<blink>", s).glyphs.size(), 7u);
    s.richText = false;
    EXPECT_EQ(Lay("<b>x</b>", s).glyphs.size(), 8u);
}

TEST_F(TextLayoutTest, TheCacheNeverServesAStaleLayout) {
    TextLayoutCache cache;
    TextSettings s;
    Rect rect{0, 0, 300, 50};
    const float x = cache.Get("00:15", s, rect).glyphs.front().x;
    s.alignment = TextAnchor::UpperRight;
    EXPECT_GT(cache.Get("00:15", s, rect).glyphs.front().x, x);
    rect.width = 600;
    EXPECT_GT(cache.Get("00:15", s, rect).glyphs.front().x, 300);
    EXPECT_EQ(cache.Get("0:9", s, rect).glyphs.size(), 3u);
    s.fontSize = 48;
    EXPECT_EQ(cache.Get("0:9", s, rect).glyphs.front().size, 48);
}

}  // namespace
}  // namespace engine
