/*
 * Gives a test an empty world, helpers that fill it with box colliders and a ready-made guy, and a
 * way to advance it by whole frames. A test builds its scene, sets fields on the guy's
 * MovementInput, runs Frames or Seconds, then reads the outcome back through the transform and the
 * animator's parameters. The engine is reset before and after each test, so objects made in one
 * test do not reach the next. HitSpy can be added to an object to record by name what its capsule
 * touched.
 */
#pragma once
// Small scenes for the character tests: a floor, boxes and ramps, and characters, stepped
// a frame of 1/60 s at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_system.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine::testing {

// Records the controller hits its object receives.
struct HitSpy : Component {
    std::vector<std::string> hits;
    void OnControllerColliderHit(const ControllerColliderHit& hit) override {
        // One entry for each callback, so a contact that lasts adds the same name again and Count
        // tells for how long it was touched.
        hits.push_back(hit.gameObject()->name());
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(hits.begin(), hits.end(), name));
    }
};

class CharacterTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        ResetEngine();
        // Guy reads both parameters back by name, so a rename here must be made there too.
        // Grounded starts out true, so it takes a false reading to show that something drives it.
        controller_ = AnimatorController::FromJson(nlohmann::json::parse(R"({
            "type": "AnimatorController",
            "parameters": [
                {"name": "Grounded", "type": "Bool", "default": true},
                {"name": "MotionSpeed", "type": "Float", "default": 0}
            ],
            "layers": [{"states": [{"name": "Locomotion", "motion": "locomotion", "length": 1, "loop": true,
                                    "blendParameter": "MotionSpeed", "walkSpeed": 1.5, "runSpeed": 4.5}]}]
        })"));
    }
    void TearDown() override { ResetEngine(); }

    // Bound when the fixture is constructed, before SetUp calls ResetEngine, so it relies on the
    // reset keeping the same World object.
    World& world = World::Get();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // Rounds to the nearest whole frame, so 0.5 s is 30 frames even if the division comes out a
    // hair below 30.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kFrame))); }

    BoxCollider& Box(const std::string& name, const Vector3& position, const Vector3& size,
                     const Quaternion& rotation = Quaternion(1, 0, 0, 0)) {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPositionAndRotation(position, rotation);
        BoxCollider& b = o.AddComponent<BoxCollider>();
        b.size(size);
        return b;
    }
    // A floor whose top is at y = 0.
    BoxCollider& Floor(float size = 60) { return Box("floor", {0, -0.5f, 0}, {size, 1, size}); }

    // A guy as the game builds one: capsule, movement record, controller and animator.
    struct Guy {
        GameObject* object;
        CharacterController* capsule;
        MovementInput* input;
        ThirdPersonController* controller;
        Animator* animator;
        Vector3 position() const { return object->transform().position(); }
        Vector3 forward() const { return object->transform().forward(); }
        bool Grounded() const { return animator->GetBool("Grounded"); }
        float MotionSpeed() const { return animator->GetFloat("MotionSpeed"); }
    };

    Guy MakeGuy(const Vector3& feet = {0, 0.05f, 0}) {
        GameObject& o = world.CreateObject("guy");
        o.transform().position(feet);
        Guy g;
        g.object = &o;
        g.capsule = &o.AddComponent<CharacterController>();
        // Raises the capsule so that its bottom is at the object's origin and position() can be
        // read as the feet.
        g.capsule->center({0, 1, 0});
        g.input = &o.AddComponent<MovementInput>();
        g.controller = &o.AddComponent<ThirdPersonController>();
        g.animator = &o.AddComponent<Animator>();
        g.animator->runtimeAnimatorController(controller_.get());
        return g;
    }

    // Planar heading of a direction, degrees: 0 along +Z, 90 along +X.
    static float Heading(const Vector3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

    // Animators get a raw pointer to this. Members outlive TearDown, so the engine is reset while
    // the pointer is still good.
    std::unique_ptr<AnimatorController> controller_;
};

}  // namespace engine::testing
