/*
 * Draws a child index at random and activates that child's object, once, in Start.
 */
#include "toolkit/props/random_active_child.h"

#include <stdexcept>

#include "engine/core/random.h"
#include "engine/scene/game_object.h"

void RandomActiveChild::Start() {
    engine::Transform& self = transform();
    // An empty range has no index to draw.
    if (self.childCount() == 0) throw std::out_of_range("RandomActiveChild: no child to switch on");
    self.GetChild(engine::Random::Range(0, self.childCount())).gameObject().SetActive(true);
}
