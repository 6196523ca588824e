/*
 * Sets up small worlds and steps them at a fixed frame time for the tests that derive from the
 * fixture. A test lays out boxes, makes a character, gives it input and calls Steps; the motor
 * then runs the controller, the controller reports to the listener, and the test reads back
 * position, velocity and the recorded calls. The handles point at live objects of the world, so
 * they are good only within one test, as SetUp and TearDown reset the engine around each.
 */
#pragma once
// Characters on the kinematic motor, driven by EasyCharacterMove, in small scenes built in
// code, with a listener that writes down what the controller tells it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/character/kinematic_character_motor.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_types.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/movement/easy_character_move.h"

namespace Korvel::testing {

using engine::Quaternion;
using engine::Vector3;

// Reports are appended in call order, so back() is the newest and a size taken earlier marks where
// later ones begin.
struct MoveListener : engine::Component, IEasyCharacterMove {
    std::vector<Vector3> air;
    std::vector<float> groundSpeed;
    std::vector<std::string> colliders;
    std::vector<std::string> groundHits;
    int landed = 0;
    int left = 0;

    void OnAir(const Vector3& v) override { air.push_back(v); }
    void OnGroundSpeed(float ratio) override { groundSpeed.push_back(ratio); }
    void OnCharacterColliderHit(engine::Collider& other) override {
        colliders.push_back(other.gameObject().name());
    }
    void OnLanded() override { ++landed; }
    void OnLeaveStableGround() override { ++left; }
    void OnGroundHit(engine::Collider& c, const Vector3&, const Vector3&,
                     engine::HitStabilityReport&) override {
        groundHits.push_back(c.gameObject().name());
    }
    bool Heard(const std::string& name) const {
        return std::find(colliders.begin(), colliders.end(), name) != colliders.end();
    }
};

class CharacterMoveTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // Not passed to the engine here: it has to equal the engine's own fixed step, since Steps and
    // the tests' expected values are computed from it.
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        engine::ResetEngine();
        engine::RegisterInputTypes();
    }
    void TearDown() override { engine::ResetEngine(); }

    // Bound when the fixture is constructed, before SetUp resets the engine, so it relies on
    // World::Get() giving the same object after a reset.
    engine::World& world = engine::World::Get();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // Frames until `n` more fixed steps have run (five in every six frames of 1/60 s).
    void Steps(int n) {
        // The small margin absorbs rounding in the summed times: from 0.10 with n = 1 the loop
        // ends once fixedTime reaches 0.12, even if that is stored a hair low.
        const double until = engine::Time::fixedTime() + n * static_cast<double>(kStep) - 1e-6;
        while (engine::Time::fixedTime() < until) world.Frame(kFrame);
    }

    engine::BoxCollider& Box(const std::string& name, const Vector3& position, const Vector3& size,
                             const Quaternion& rotation = Quaternion(1, 0, 0, 0)) {
        engine::GameObject& o = world.CreateObject(name);
        o.transform().SetPositionAndRotation(position, rotation);
        engine::BoxCollider& b = o.AddComponent<engine::BoxCollider>();
        b.size(size);
        return b;
    }
    // Centred half its height below zero, so the walkable top is at y = 0.
    engine::BoxCollider& Floor() { return Box("floor", {0, -0.5f, 0}, {80, 1, 80}); }

    struct Character {
        engine::GameObject* object;
        engine::KinematicCharacterMotor* motor;
        MoveListener* listener;
        EasyCharacterMove* move;
        Vector3 position() const { return object->transform().position(); }
        Vector3 velocity() const { return motor->baseVelocity(); }
        Vector3 forward() const { return object->transform().forward(); }
        bool stable() const { return motor->groundingStatus().isStableOnGround; }
    };

    // Motor, listener, then the controller, as a content file would list them.
    Character MakeCharacter(const Vector3& feet, const std::string& name = "character",
                            bool listener = true) {
        engine::GameObject& o = world.CreateObject(name);
        o.transform().position(feet);
        Character c;
        c.object = &o;
        c.motor = &o.AddComponent<engine::KinematicCharacterMotor>();
        c.listener = listener ? &o.AddComponent<MoveListener>() : nullptr;
        // Added last because the controller looks up its motor and listener as it is created.
        c.move = &o.AddComponent<EasyCharacterMove>();
        return c;
    }

    static PlayerCharacterInputs Stick(float right, float forward) {
        PlayerCharacterInputs in;
        in.MoveAxisRight = right;
        in.MoveAxisForward = forward;
        return in;
    }
    // Degrees from +Z towards +X, height ignored: (1, 0, 0) gives 90 and (-1, 0, 0) gives -90.
    static float Heading(const Vector3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
};

}  // namespace Korvel::testing
