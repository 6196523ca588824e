#pragma once
// A small scene built in code and stepped one fixed step per frame, with a spy that
// records the contacts its object receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine::testing {

// One contact as a spy saw it: "Enter ball" for OnTriggerEnter from an object named "ball".
struct Seen {
    int step;
    std::string what;
    friend bool operator==(const Seen&, const Seen&) = default;
};

inline int currentStep = 0;

// Records the contacts its object receives, and fails the test on any that breaks the
// protocol: a stay or an exit without its enter, a second enter before the exit. Every
// test that puts a spy on a collider checks the protocol for free.
struct Spy : Component {
    std::vector<Seen> seen;
    std::vector<ControllerColliderHit> hits;
    std::vector<Collision> collisions;

    void Note(const char* kind, const Component& other) {
        seen.push_back({currentStep, std::string(kind) + " " + other.name()});
    }
    void OnTriggerEnter(Collider& other) override {
        Note("Enter", other);
        Begin(touching_, other, "trigger");
    }
    void OnTriggerStay(Collider& other) override {
        Note("Stay", other);
        Expect(touching_, other, "trigger stay");
    }
    void OnTriggerExit(Collider& other) override {
        Note("Exit", other);
        End(touching_, other, "trigger");
    }
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter", *c.collider());
        collisions.push_back(c);
        Begin(colliding_, *c.collider(), "collision");
    }
    void OnCollisionExit(const Collision& c) override {
        Note("CollisionExit", *c.collider());
        collisions.push_back(c);
        End(colliding_, *c.collider(), "collision");
    }
    void OnControllerColliderHit(const ControllerColliderHit& hit) override {
        Note("Hit", *hit.collider());
        hits.push_back(hit);
    }

    // The kinds recorded, in order: {"Enter ball", "Stay ball", ...}.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.what);
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Seen& s : seen) n += s.what == what;
        return n;
    }

  private:
    // Who is in contact now, by the other collider; an id, not a pointer, so that a
    // collider destroyed mid-contact and a new one at its address are told apart.
    using Open = std::vector<HandleId>;
    void Begin(Open& open, const Collider& other, const char* kind) {
        if (Find(open, other) != open.end())
            ADD_FAILURE() << "step " << currentStep << ": a second " << kind << " enter from "
                          << other.name() << " on " << name() << " before its exit";
        else
            open.push_back(other.handleId());
    }
    void Expect(Open& open, const Collider& other, const char* kind) {
        if (Find(open, other) == open.end())
            ADD_FAILURE() << "step " << currentStep << ": a " << kind << " from " << other.name()
                          << " on " << name() << " without its enter";
    }
    void End(Open& open, const Collider& other, const char* kind) {
        const auto it = Find(open, other);
        if (it == open.end())
            ADD_FAILURE() << "step " << currentStep << ": a " << kind << " exit from "
                          << other.name() << " on " << name() << " without its enter";
        else
            open.erase(it);
    }
    static Open::iterator Find(Open& open, const Collider& other) {
        return std::find(open.begin(), open.end(), other.handleId());
    }

    Open touching_, colliding_;
};

class PhysicsTest : public ::testing::Test {
  protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        ResetEngine();
        currentStep = 0;
    }
    void TearDown() override { ResetEngine(); }

    World& world = World::Get();

    // Frames of exactly one fixed step each, so step counts are frame counts.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++currentStep;
            world.Frame(kStep);
        }
    }

    GameObject& Object(const std::string& name, const Vector3& position,
                       Transform* parent = nullptr) {
        GameObject& o = world.CreateObject(name, parent);
        o.transform().position(position);
        return o;
    }
    BoxCollider& Box(const std::string& name, const Vector3& position, const Vector3& size,
                     bool trigger = false) {
        BoxCollider& b = Object(name, position).AddComponent<BoxCollider>();
        b.size(size);
        b.isTrigger(trigger);
        return b;
    }
    SphereCollider& Sphere(const std::string& name, const Vector3& position, float radius,
                           bool trigger = false) {
        SphereCollider& s = Object(name, position).AddComponent<SphereCollider>();
        s.radius(radius);
        s.isTrigger(trigger);
        return s;
    }
    CharacterController& Controller(const std::string& name, const Vector3& feet) {
        GameObject& o = Object(name, feet);
        CharacterController& c = o.AddComponent<CharacterController>();
        c.center({0, 1, 0});
        return c;
    }
    // A floor whose top is at y = 0.
    BoxCollider& Floor(float size = 40) { return Box("floor", {0, -0.5f, 0}, {size, 1, size}); }

    template <class T>
    static Spy& SpyOn(T& component) {
        return component.gameObject().template AddComponent<Spy>();
    }
};

}  // namespace engine::testing
