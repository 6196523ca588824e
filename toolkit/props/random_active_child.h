#pragma once
// Variation among its children: at the first frame it switches on one direct child drawn
// uniformly from all of them (the shared random source, so a seeded run picks the same);
// the others keep whatever state they had. An object without children has nothing to
// switch on, which is an error.

#include "engine/scene/component.h"

class RandomActiveChild : public engine::Component {
  public:
    void Start() override;
};
