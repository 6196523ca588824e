// The same scene run twice gives the same contacts in the same order and the same final
// poses, bit for bit.

#include <cstring>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Builds the same busy scene twice in one process and compares the results. Once() resets the
// engine, lets falling balls and a walking controller meet for 150 steps, and returns a Run.
// Loggers append to the log as callbacks arrive, so it keeps their order as well as their content;
// the poses are read after the last step.
class Determinism : public PhysicsTest {
  protected:
    struct Run {
        std::vector<std::string> log;
        std::vector<float> poses;
    };

    struct Logger : Component {
        std::vector<std::string>* log = nullptr;
        void Add(const char* kind, const Component& other) {
            log->push_back(std::to_string(currentStep) + " " + name() + " " + kind + " " +
                           other.name());
        }
        void OnTriggerEnter(Collider& o) override { Add("enter", o); }
        void OnTriggerExit(Collider& o) override { Add("exit", o); }
        void OnCollisionEnter(const Collision& c) override { Add("hit", *c.collider()); }
        void OnCollisionExit(const Collision& c) override { Add("parted", *c.collider()); }
        void OnControllerColliderHit(const ControllerColliderHit& h) override {
            Add("bump", *h.collider());
        }
    };

    Run Once() {
        ResetEngine();
        currentStep = 0;
        Run run;
        // The log pointer starts null and Add() writes through it, so it is set before a step can
        // deliver a callback.
        auto logged = [&](Component& c) { c.gameObject().AddComponent<Logger>().log = &run.log; };
        logged(Floor());
        logged(Box("hole", {0, 0.5f, 0}, {3, 1, 3}, true));
        std::vector<Transform*> tracked;
        // Heights 0.7 apart keep balls of diameter 0.5 from overlapping at the start, while
        // columns 0.3 apart make them knock together as they pile up.
        for (int i = 0; i < 12; ++i) {
            SphereCollider& s = Sphere("ball" + std::to_string(i),
                                       {0.3f * (i % 4), 2 + 0.7f * i, 0.2f * (i % 3)}, 0.25f);
            s.gameObject().AddComponent<Rigidbody>();
            logged(s);
            tracked.push_back(&s.transform());
        }
        CharacterController& guy = Controller("guy", {-4, 0, 0});
        logged(guy);
        tracked.push_back(&guy.transform());
        for (int i = 0; i < 150; ++i) {
            guy.Move({0.06f, -0.05f, 0.01f});
            Steps(1);
        }
        for (Transform* t : tracked) {
            const Vector3 p = t->position();
            const Quaternion q = t->rotation();
            run.poses.insert(run.poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return run;
    }
};

TEST_F(Determinism, TheSameSceneGivesTheSameContactsAndPoses) {
    const Run a = Once();
    const Run b = Once();
    // Two empty logs would also compare equal, so the scene must first prove it was busy.
    EXPECT_GT(a.log.size(), 20u);
    EXPECT_EQ(a.log, b.log);
    ASSERT_EQ(a.poses.size(), b.poses.size());
    // This compares bits, so 0 and -0 count as different. The size check above keeps memcmp inside
    // both arrays.
    EXPECT_EQ(std::memcmp(a.poses.data(), b.poses.data(), a.poses.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace engine::testing
