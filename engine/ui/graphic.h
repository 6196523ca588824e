#pragma once
// Retained UI elements that draw something: a text and an image, and a drop shadow under
// either. They hold their values; the UI renderer reads them every frame and draws them in
// their object's rectangle (RectTransform). Colours are multiplied by the alpha of every
// CanvasGroup above them and by the tint their button or toggle gives them.

#include <memory>
#include <string>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

// What every drawn element shares: its colour, and whether the pointer can hit it.
class Graphic : public UIBehaviour {
  public:
    const Color& color() const { return color_; }
    void color(const Color& c) { color_ = c; }

    // Hit by pointer raycasts (and so counted as "over the UI"): leave it on for what is
    // pressed, turn it off for what only shows.
    bool raycastTarget = true;

    // What a button's or a toggle's state multiplies the colour by when drawn; not content.
    const Color& tint() const { return tint_; }
    void tint(const Color& c) { tint_ = c; }

    UiKind uiKind() const override { return UiKind::Graphic; }
    void Fields(FieldVisitor& v) override;

  private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
};

// Text in a rectangle: DejaVu Sans in four styles, wrapped, aligned, optionally shrunk to
// fit, with the rich-text markup of the log (<color=#RRGGBB>, <color=#RRGGBBAA>, <b>, <i>,
// <size=N>; an unknown tag shows as written).
class Text : public Graphic {
  public:
    // May hold rich-text markup.
    const std::string& text() const { return text_; }
    void text(std::string t) { text_ = std::move(t); }

    FontStyle fontStyle = FontStyle::Normal;
    // The em size in canvas units. [Limit: >= 1]
    int32_t fontSize = 24;
    float lineSpacing = 1;  ///< line height multiplier
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    // Shrinks (or grows) the font within [min, max] to the largest size that fits the
    // rectangle; fontSize is then not used.
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 10;  ///< [Limit: >= 1]
    int32_t resizeTextMaxSize = 40;  ///< [Limit: >= resizeTextMinSize]
    bool supportRichText = true;

    // The glyphs of the text laid out in `rect` (the element's own space); laid out again
    // only when the text, a setting or the rectangle changed since the last call.
    const TextLayout& Layout(const Rect& rect) const;

    void Fields(FieldVisitor& v) override;

  private:
    std::string text_;
    mutable TextLayoutCache cache_;
};

enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical };

template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::string_view, 3> names{"Simple", "Sliced", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 2> names{"Horizontal", "Vertical"};
};

// A picture, or a plain panel of its colour, filling its rectangle.
class Image : public Graphic {
  public:
    // The picture drawn, tinted by the colour; none draws the colour alone. Shared, because
    // many images show the same picture.
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void sprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

    // Simple stretches the picture over the rectangle; Sliced keeps the sprite's borders
    // at their size and stretches the middle; Filled shows `fillAmount` of it. Content files
    // call it "imageType", as "type" names the component.
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // 0 fills from the left (or bottom), 1 from the right (or top).
    int32_t fillOrigin = 0;
    float fillAmount = 1;  ///< [Limit: 0..1]
    // Rounds the rectangle's corners, canvas units (at most half the shorter side).
    float cornerRadius = 0;

    void Fields(FieldVisitor& v) override;

  private:
    std::shared_ptr<Sprite> sprite_;
};

// Draws the text or image on its object a second time underneath, moved and recoloured:
// what keeps white text readable over a bright arena.
class Shadow : public UIBehaviour {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};  ///< canvas units, +y up

    UiKind uiKind() const override { return UiKind::Shadow; }
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
