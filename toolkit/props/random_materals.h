#pragma once
// Variation of looks: at the first frame it puts a material drawn from `materials` (the
// shared random source) into slot `index` of the renderer's materials. Our mesh renderer
// has one material, slot 0; an index past it changes nothing.
//
// A content file is refused with an empty `materials` or a negative `index`; set so in
// code, the first frame reports the error and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"

class RandomMaterals : public engine::Component {
  public:
    std::string titleName;                       ///< a label for whoever edits the level
    std::vector<engine::Material> materials;     ///< the choices [Limit: at least one]
    engine::Ref<engine::MeshRenderer> renderer;  ///< whose material is replaced; required
    int32_t index = 0;                           ///< the material slot replaced [Limit: >= 0]

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
