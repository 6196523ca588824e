// One physics step with its trigger dispatch, for a crowd of guys walking on a floor: each
// a character-controller capsule carrying a radar (a trigger sphere of 2 m) on a child
// object, moved by its transform as navigation moves them, among a few static score-hole
// triggers. The guys stand on a grid 3 m apart, so the crowd's density, and the work per
// guy, stay the same as it grows.
//
// The same bodies stepped by bare Bullet (btDiscreteDynamicsWorld::stepSimulation alone,
// the objects moved with setWorldTransform) shows what our layer adds: reading and
// comparing transforms, exact trigger tests, sorting pairs and calling hooks.
//
// The layer matrix is the one content would set: radars ignore each other and the level,
// so they meet guys, bodies and holes only. Both worlds get the same groups and masks.

#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace {

constexpr int kLevel = 0, kGuys = 8, kRadar = 9, kHoles = 10;
constexpr float kStep = 0.02f, kSpacing = 3, kRadius = 0.35f, kHeight = 1.8f, kRadarRadius = 2;

struct Layout {
    int side;      // guys per grid row
    float extent;  // half the floor's edge
};

Layout LayoutFor(int guys) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(guys))));
    return {side, side * kSpacing * 0.5f + 4};
}

engine::Vector3 Home(int i, const Layout& l) {
    return {(i % l.side - l.side * 0.5f) * kSpacing, 0.02f,
            (i / l.side - l.side * 0.5f) * kSpacing};
}

// Each guy walks a small circle, a little out of phase with its neighbours.
engine::Vector3 Where(int i, int step, const Layout& l) {
    const float a = 0.05f * static_cast<float>(step) + 0.7f * static_cast<float>(i);
    return Home(i, l) + engine::Vector3(0.8f * std::cos(a), 0, 0.8f * std::sin(a));
}

void SetMatrix() {
    engine::Physics::IgnoreLayerCollision(kRadar, kRadar);
    engine::Physics::IgnoreLayerCollision(kRadar, kLevel);
}

// Counts what it hears, as the radar and wait-trigger components would.
struct Listener : engine::Component {
    uint64_t heard = 0;
    void OnTriggerEnter(engine::Collider&) override { ++heard; }
    void OnTriggerStay(engine::Collider&) override { ++heard; }
    void OnTriggerExit(engine::Collider&) override { ++heard; }
};

// The crowd in our engine: floor, holes, guys with their radars, already stepped into
// their steady state (every pair found, every buffer grown).
class Scene {
  public:
    explicit Scene(int guys) : guys_(guys), layout_(LayoutFor(guys)) {
        using namespace engine;
        World& world = World::Get();
        ResetEngine();
        SetMatrix();
        GameObject& floor = world.CreateObject("floor");
        floor.layer(kLevel);
        floor.transform().position({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size({2 * layout_.extent, 1, 2 * layout_.extent});
        for (int h = 0; h < 4; ++h) {
            GameObject& hole = world.CreateObject("hole");
            hole.layer(kHoles);
            hole.transform().position({(h % 2 ? 1 : -1) * layout_.extent * 0.5f, 0.5f,
                                       (h / 2 ? 1 : -1) * layout_.extent * 0.5f});
            auto& box = hole.AddComponent<BoxCollider>();
            box.size({2, 1, 2});
            box.isTrigger(true);
            hole.AddComponent<Listener>();
        }
        for (int i = 0; i < guys; ++i) {
            GameObject& guy = world.CreateObject("guy");
            guy.layer(kGuys);
            guy.transform().position(Home(i, layout_));
            auto& cc = guy.AddComponent<CharacterController>();
            cc.radius(kRadius);
            cc.height(kHeight);
            cc.center({0, kHeight / 2, 0});
            guy.AddComponent<Listener>();
            GameObject& radar = world.CreateObject("radar", &guy.transform());
            radar.layer(kRadar);
            radar.transform().localPosition({0, kHeight / 2, 0});
            auto& sphere = radar.AddComponent<SphereCollider>();
            sphere.radius(kRadarRadius);
            sphere.isTrigger(true);
            radar.AddComponent<Listener>();
            movers_.push_back(&guy.transform());
        }
        for (int i = 0; i < 20; ++i) {
            Move();
            PhysicsSystem::Get().Step(kStep);
        }
    }
    ~Scene() { engine::ResetEngine(); }

    void Move() {
        ++step_;
        for (int i = 0; i < guys_; ++i) movers_[i]->position(Where(i, step_, layout_));
    }

  private:
    int guys_;
    Layout layout_;
    int step_ = 0;
    std::vector<engine::Transform*> movers_;
};

void PhysicsStep(benchmark::State& state) {
    using namespace engine;
    const int guys = static_cast<int>(state.range(0));
    Scene scene(guys);
    PhysicsSystem& physics = PhysicsSystem::Get();
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Move();
        state.ResumeTiming();
        physics.Step(kStep);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) / steps;
    state.counters["trigger_pairs"] = static_cast<double>(physics.triggerPairCount());
    state.counters["per_guy"] =
        benchmark::Counter(steps * guys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PhysicsStep)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same objects in a plain Bullet world: capsules and radars kinematic and awake,
// radars without contact response, the floor and holes static; groups and masks as above.
void BareBulletStep(benchmark::State& state) {
    const int guys = static_cast<int>(state.range(0));
    const Layout l = LayoutFor(guys);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    int32_t masks[32];
    for (int i = 0; i < 32; ++i) masks[i] = -1;
    auto ignore = [&](int a, int b) {
        masks[a] &= ~(1 << b);
        masks[b] &= ~(1 << a);
    };
    ignore(kRadar, kRadar);
    ignore(kRadar, kLevel);

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto add = [&](btCollisionShape* shape, const btVector3& at, int layer, int flags, bool awake) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->setCollisionFlags(flags);
        if (awake) o->forceActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(o.get(), 1 << layer, masks[layer]);
        objects.push_back(std::move(o));
        return objects.back().get();
    };
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(l.extent, 0.5f, l.extent)));
    add(shapes.back().get(), btVector3(0, -0.5f, 0), kLevel, btCollisionObject::CF_STATIC_OBJECT,
        false);
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 0.5f, 1)));
    for (int h = 0; h < 4; ++h)
        add(shapes.back().get(),
            btVector3((h % 2 ? 1 : -1) * l.extent * 0.5f, 0.5f, (h / 2 ? 1 : -1) * l.extent * 0.5f),
            kHoles, btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
            false);
    shapes.push_back(std::make_unique<btCapsuleShape>(kRadius, kHeight - 2 * kRadius));
    btCollisionShape* capsule = shapes.back().get();
    shapes.push_back(std::make_unique<btSphereShape>(kRadarRadius));
    btCollisionShape* radar = shapes.back().get();
    std::vector<btCollisionObject*> capsules, radars;
    for (int i = 0; i < guys; ++i) {
        const engine::Vector3 p = Home(i, l);
        const btVector3 at(p.x, p.y + kHeight / 2, p.z);
        capsules.push_back(add(capsule, at, kGuys, btCollisionObject::CF_KINEMATIC_OBJECT, true));
        radars.push_back(
            add(radar, at, kRadar,
                btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
                true));
    }
    int step = 0;
    auto move = [&] {
        ++step;
        for (int i = 0; i < guys; ++i) {
            const engine::Vector3 p = Where(i, step, l);
            const btTransform t(btQuaternion::getIdentity(),
                                btVector3(p.x, p.y + kHeight / 2, p.z));
            capsules[i]->setWorldTransform(t);
            radars[i]->setWorldTransform(t);
        }
    };
    for (int i = 0; i < 20; ++i) {
        move();
        world.stepSimulation(kStep, 0, kStep);
    }
    for (auto _ : state) {
        move();
        world.stepSimulation(kStep, 0, kStep);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["manifolds"] = dispatcher.getNumManifolds();
    state.counters["per_guy"] =
        benchmark::Counter(steps * guys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BareBulletStep)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
