/*
 * Swaps one of a renderer's materials for a random choice, once, in Start, and checks the settings
 * as the fields are visited.
 */
#include "toolkit/props/random_materals.h"

#include <stdexcept>

#include "engine/scene/fields.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/props/content_limits.h"

void RandomMaterals::Start() {
    engine::MeshRenderer* target = renderer.Get();
    if (!target) throw std::invalid_argument("RandomMaterals: `renderer` is not set");
    if (index < 0)
        throw std::out_of_range("RandomMaterals: `index` " + std::to_string(index) + " is below 0");
    // The renderer's material list, as a copy that goes back whole.
    std::vector<engine::Material> list{target->material};
    // The cast is sound because negatives were refused above. The list holds one material, so an
    // `index` of 1 returns here, before Rand is called.
    if (static_cast<size_t>(index) >= list.size()) return;
    list[static_cast<size_t>(index)] = Korvel::KorvelExtensions::Rand(materials);
    // Only slot 0 gets this far, so this is the entry just replaced.
    target->material = list[0];
}

void RandomMaterals::Fields(engine::FieldVisitor& v) {
    v("titleName", titleName);
    v("materials", materials);
    Korvel::props_detail::Require(v, !materials.empty(), "materials",
                                  "at least one material to choose from");
    v("renderer", renderer);
    v("index", index);
    Korvel::props_detail::Require(v, index >= 0, "index", "a material slot: 0 or more");
}
