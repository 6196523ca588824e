#pragma once
// The animator tests' fixture: a fresh world with the animator types registered, a
// controller made from JSON text, an animated object, and a spy behaviour that writes its
// hooks to one trace as "<label>:<hook>".

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_system.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/runtime/engine.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

namespace engine::anim_test {

inline constexpr float kFrame = 1.0f / 60.0f;

inline std::vector<std::string> trace;

struct Spy : StateMachineBehaviour {
    std::string label = "spy";
    bool updates = false;  // also trace the update hooks

    void Fields(FieldVisitor& v) override {
        v("label", label);
        v("updates", updates);
    }
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
        trace.push_back(label + ":enter");
    }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override {
        trace.push_back(label + ":exit");
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {
        if (updates) trace.push_back(label + ":update");
    }
};

inline std::unique_ptr<AnimatorController> Controller(const char* text) {
    return AnimatorController::FromJson(nlohmann::json::parse(text));
}

class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        RegisterAnimTypes();
        BehaviourRegistry::Register<Spy>("Spy");
        trace.clear();
    }

    // An object with an animator playing `controller`.
    Animator& Animated(AnimatorController& controller, std::string name = "Guy") {
        Animator& a = world.CreateObject(std::move(name)).AddComponent<Animator>();
        a.runtimeAnimatorController(&controller);
        return a;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    World& world = World::Get();
};

}  // namespace engine::anim_test
