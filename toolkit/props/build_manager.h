#pragma once
// The restart key: F1 going down loads the first scene of the build (index 0), from any
// scene. `WebGLCanvas` and `WarningPanel` are kept for the levels that set them; nothing
// reads them.

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class BuildManager : public engine::Component {
  public:
    engine::Ref<engine::GameObject> WebGLCanvas;
    engine::Ref<engine::GameObject> WarningPanel;

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
