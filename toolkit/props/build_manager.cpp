/*
 * Polls F1 each frame and loads scene 0 when the key goes down; with no scenes in the build, that
 * press throws std::logic_error before any load is tried.
 */
#include "toolkit/props/build_manager.h"

#include <stdexcept>

#include "engine/input/input.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

void BuildManager::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::F1)) return;
    engine::World& world = engine::World::Get();
    if (world.sceneCountInBuild() == 0)
        throw std::logic_error("BuildManager: F1 has no first scene to load, the build is empty");
    world.LoadScene(0);
}

void BuildManager::Fields(engine::FieldVisitor& v) {
    v("WebGLCanvas", WebGLCanvas);
    v("WarningPanel", WarningPanel);
}
