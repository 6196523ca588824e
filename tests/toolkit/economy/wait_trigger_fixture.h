#pragma once
// Small wait-trigger scenes built in code: a box trigger at the origin, balls that count
// as persons (or not) moved in and out of it, and spies on the receiver and the display
// that note what they were told and at which step. Every frame is exactly one fixed step.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel::wait_trigger_test {

inline int currentStep = 0;

struct Note {
    int step;
    std::string what;
    friend bool operator==(const Note&, const Note&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{" << n.step << ", \"" << n.what << "\"}";
}

// A guy, as far as the triggers can tell.
struct Guy : engine::Component, IWaitTriggerPerson {};

struct Receiver : engine::Component, IWaitTrigger {
    std::vector<Note> notes;
    std::vector<engine::Collider*> entered;
    void TriggerBefore(float time) override {
        notes.push_back({currentStep, "Before " + Seconds(time)});
    }
    void TriggerEnter(engine::Collider& other) override {
        notes.push_back({currentStep, "Enter " + other.name()});
        entered.push_back(&other);
    }
    void TriggerExit(engine::Collider* other) override {
        notes.push_back({currentStep, "Exit " + (other ? other->name() : std::string("none"))});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Note& n : notes) out.push_back(n.what);
        return out;
    }
    std::vector<int> StepsOf(const std::string& what) const {
        std::vector<int> out;
        for (const Note& n : notes)
            if (n.what == what) out.push_back(n.step);
        return out;
    }
    static std::string Seconds(float t) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", t);
        return buffer;
    }
};

struct Display : engine::Component, IWaitTriggerUI {
    std::vector<std::string> notes;
    void TriggerEnter(float time) override { notes.push_back("Show " + Receiver::Seconds(time)); }
    void TriggerExit() override { notes.push_back("Hide"); }
};

inline constexpr int kGuyLayer = 8;
inline constexpr int32_t kGuyMask = 1 << kGuyLayer;
inline const engine::Vector3 kInside{0, 0, 0};
inline const engine::Vector3 kOutside{10, 0, 0};

class WaitTriggerTest : public ::testing::Test {
  protected:
    static constexpr float kStep = engine::Time::kDefaultFixedDeltaTime;

    void SetUp() override {
        engine::ResetEngine();
        currentStep = 0;
    }
    void TearDown() override { engine::ResetEngine(); }

    // Frames of exactly one fixed step each, so step counts are frame counts.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++currentStep;
            world.Frame(kStep);
        }
    }

    // The trigger volume: a 2 m box at the origin.
    engine::GameObject& Volume(const std::string& name = "Hole") {
        engine::GameObject& o = world.CreateObject(name);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size({2, 2, 2});
        box.isTrigger(true);
        return o;
    }

    // A ball on the guys' layer, a person unless told otherwise, starting outside.
    engine::SphereCollider& Ball(const std::string& name, bool person = true,
                                 int layer = kGuyLayer) {
        engine::GameObject& o = world.CreateObject(name);
        o.layer(layer);
        o.transform().position(kOutside);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius(0.25f);
        if (person) o.AddComponent<Guy>();
        return sphere;
    }

    static void MoveTo(engine::Collider& c, const engine::Vector3& at) {
        c.transform().position(at);
    }

    engine::World& world = engine::World::Get();
};

}  // namespace Korvel::wait_trigger_test
