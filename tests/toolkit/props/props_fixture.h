#pragma once
// What the prop tests share: a fresh world with every engine and prop type registered,
// frames of a 60th of a second, and for the trigger props a 2 m trigger box at the origin
// with balls moved in and out of it, one fixed step a frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/core_types.h"
#include "toolkit/props/prop_types.h"

namespace props_test {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int kGuyLayer = 8;
inline constexpr int32_t kGuyMask = 1 << kGuyLayer;
inline const engine::Vector3 kInside{0, 0, 0};
inline const engine::Vector3 kOutside{10, 0, 0};

inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected,
                       float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "y " << actual.y << " z " << actual.z;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "x " << actual.x << " z " << actual.z;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "x " << actual.x << " y " << actual.y;
}

// The angle between two rotations, degrees.
inline float DegreesBetween(const engine::Quaternion& a, const engine::Quaternion& b) {
    const float w = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2 * std::acos(std::fmin(w, 1.0f)));
}

class PropsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        Korvel::RegisterCoreTypes();
        Korvel::RegisterPropTypes();
    }
    void TearDown() override { engine::ResetEngine(); }

    void Frames(int n, float frame = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(frame);
    }
    // Frames of exactly one fixed step, for the triggers.
    void Steps(int n) { Frames(n, engine::Time::kDefaultFixedDeltaTime); }

    engine::GameObject& Volume(const std::string& name) {
        engine::GameObject& o = world.CreateObject(name);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size({2, 2, 2});
        box.isTrigger(true);
        return o;
    }
    engine::SphereCollider& Ball(const std::string& name, int layer = kGuyLayer) {
        engine::GameObject& o = world.CreateObject(name);
        o.layer(layer);
        o.transform().position(kOutside);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius(0.25f);
        return sphere;
    }
    static void MoveTo(engine::Collider& c, const engine::Vector3& at) {
        c.transform().position(at);
    }

    engine::World& world = engine::World::Get();
};

}  // namespace props_test
