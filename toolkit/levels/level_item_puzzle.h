#pragma once
// One entry of the level list.

#include <cstdint>
#include <string>

#include "engine/scene/asset.h"
#include "engine/scene/fields.h"

namespace Korvel {

// A level as the list authors it. Copied freely: the template is shared, never owned.
struct LevelItemPuzzle {
    std::string levelname;                    // shown and logged; may be empty
    engine::Template* levelPrefab = nullptr;  // what the level builder instantiates
    int32_t seed = 0;                         // seeds the controller's Rand at each build

    void Fields(engine::FieldVisitor& v) {
        v("levelname", levelname);
        v("levelPrefab", levelPrefab);
        v("seed", seed);
    }
};

}  // namespace Korvel
