#pragma once
// An empty world with the input system in its frame and nothing held.

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/input_types.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine::testing {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        RegisterInputTypes();
        InputSystem::Get().SetBackend(nullptr);
    }
    void TearDown() override {
        InputSystem::Get().SetBackend(nullptr);
        ResetEngine();
    }

    static void Frame() { World::Get().Frame(1 / 60.f); }

    template <class T>
    static T& Make(const char* name) {
        return World::Get().CreateObject(name).AddComponent<T>();
    }
};

}  // namespace engine::testing
