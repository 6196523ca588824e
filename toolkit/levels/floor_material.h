#pragma once
// What a floor piece is drawn with. There is no renderer yet, so these two hold its place:
// a material is an asset with the one property the levels set (a colour), and a
// FloorRenderer is the component whose material a level swaps. When the renderer lands,
// PuzzleLevel::CheckChild sets the real renderer's material instead.

#include "engine/core/math.h"
#include "engine/scene/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"

namespace Korvel {

class FloorMaterial : public engine::Asset {
  public:
    engine::Color color = engine::Color::White();

    void Fields(engine::FieldVisitor& v) override { v("color", color); }
};

class FloorRenderer : public engine::Component {
  public:
    FloorMaterial* material = nullptr;

    void Fields(engine::FieldVisitor& v) override { v("material", material); }
};

}  // namespace Korvel
