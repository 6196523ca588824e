#pragma once
// Retained UI elements that draw something: a text and an image. They only hold their
// values for now; the UI renderer reads them when it comes. Colours are multiplied by the
// alpha of every CanvasGroup above them when drawn.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"

namespace engine {

// What every drawn element shares: its tint.
class Graphic : public Component {
  public:
    const Color& color() const { return color_; }
    void color(const Color& c) { color_ = c; }

    void Fields(FieldVisitor& v) override;

  private:
    Color color_ = Color::White();
};

class Text : public Graphic {
  public:
    // May hold rich-text colour markup (<color=#RRGGBB>...</color>).
    const std::string& text() const { return text_; }
    void text(std::string t) { text_ = std::move(t); }

    void Fields(FieldVisitor& v) override;

  private:
    std::string text_;
};

class Image : public Graphic {
  public:
    // The picture drawn, tinted by the colour; none draws the colour alone. Shared, because
    // many images show the same picture.
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void sprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

  private:
    std::shared_ptr<Sprite> sprite_;
};

}  // namespace engine
