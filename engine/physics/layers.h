#pragma once
// Layer masks. Bit i of a mask stands for layer i, bit 31 included, so -1 is every layer.
// Masks are int32_t because content files and the layer fields of components hold them so.

#include <cstdint>

#include "engine/scene/game_object.h"

namespace engine {

inline constexpr int32_t kAllLayers = -1;

// The mask with only `layer` set; the layer is taken modulo 32.
constexpr int32_t LayerBit(int layer) {
    return static_cast<int32_t>(uint32_t{1} << (static_cast<unsigned>(layer) & 31u));
}

constexpr bool LayerInMask(int layer, int32_t mask) {
    return (mask & LayerBit(layer)) != 0;
}

inline bool LayerInMask(const GameObject& object, int32_t mask) {
    return LayerInMask(object.layer(), mask);
}

}  // namespace engine
