// What the render step costs. Without a window it is one test of a pointer: a headless
// match keeps its cost and its results, with mesh renderers in every template. With one, a
// steady frame allocates nothing.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"

// Counts the heap allocations of this test program (the one file here that replaces the
// global operator new).
namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Every form that pairs with the deletes below: libraries loaded with the GL driver use
// the nothrow one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace engine {
namespace {

class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        RenderSystem::Get().renderer(nullptr);
        videoBefore_ = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        World& world = World::Get();
        GameObject& cam = world.CreateObject("Camera");
        cam.AddComponent<Camera>().mainCamera(true);
        for (int i = 0; i < 50; ++i) {
            GameObject& o = world.CreateObject("Thing");
            o.transform().position({static_cast<float>(i), 0, 0});
            if (i % 2) o.AddComponent<BoxCollider>();
            o.AddComponent<MeshRenderer>().mesh = i % 2 ? MeshKind::Collider : MeshKind::Capsule;
        }
    }
    void TearDown() override { ResetEngine(); }
    bool videoBefore_ = false;
};

TEST_F(Headless, TheRenderStepDrawsNothingQueuesNothingAndAllocatesNothing) {
    ASSERT_EQ(RenderSystem::Get().renderer(), nullptr);
    World::Get().Simulate(0.5f);
    EXPECT_EQ(RenderSystem::Get().meshRenderers().size(), 50u);
    if (!videoBefore_) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the frame started SDL's video";
    }

    EXPECT_FALSE(DebugDraw::enabled());
    DebugDraw::Line({0, 0, 0}, {1, 1, 1}, Color::Red());
    DebugDraw::WireSphere({0, 0, 0}, 1, Color::Red());
    EXPECT_TRUE(DebugDraw::lines(DebugDraw::Depth::Tested).empty());
    EXPECT_FALSE(DebugDraw::WorldToScreen({0, 0, 0}).has_value());

    const uint64_t before = allocations.load();
    for (int i = 0; i < 1000; ++i) RenderSystem::Get().OnRender();
    EXPECT_EQ(allocations.load() - before, 0u);
}

TEST_F(Headless, TheListOfRenderersFollowsTheirObjects) {
    std::vector<MeshRenderer*> all;
    for (const Ref<MeshRenderer>& r : RenderSystem::Get().meshRenderers()) all.push_back(r.Get());
    for (size_t i = 0; i < all.size(); i += 5) Destroy(all[i]->gameObject());
    // Marked only: gone at the end of the frame.
    EXPECT_EQ(RenderSystem::Get().meshRenderers().size(), 50u);
    World::Get().Frame(1.0f / 60.0f);
    EXPECT_EQ(RenderSystem::Get().meshRenderers().size(), 40u);
    for (const Ref<MeshRenderer>& r : RenderSystem::Get().meshRenderers()) EXPECT_TRUE(r.Alive());
    // Inactive ones stay listed (they come back when activated), a removed component goes.
    all[1]->gameObject().SetActive(false);
    Destroy(*all[2]);
    World::Get().Frame(1.0f / 60.0f);
    EXPECT_EQ(RenderSystem::Get().meshRenderers().size(), 39u);
    ResetEngine();
    EXPECT_TRUE(RenderSystem::Get().meshRenderers().empty());
}

}  // namespace
}  // namespace engine

namespace engine::render_test {
namespace {

// With a renderer, a steady frame allocates nothing either: ours, or the driver's.
TEST_F(RenderTest, ASteadyFrameAllocatesNothing) {
    AddFloor();
    AddCamera({0, 6, -10}, {0, 0, 0});
    std::vector<Transform*> moving;
    for (int i = 0; i < 64; ++i) {
        MeshRenderer& r =
            AddBox("Box", {static_cast<float>(i % 8) - 4, 0.5f, static_cast<float>(i / 8) - 4},
                   {0.5f, 0.5f, 0.5f}, Color::Red());
        r.mesh = i % 2 ? MeshKind::Capsule : MeshKind::Box;
        moving.push_back(&r.transform());
    }
    const auto frame = [&](int n) {
        for (Transform* t : moving) t->localEulerAngles({0, static_cast<float>(n), 0});
        DebugDraw::Line({0, 0, 0}, {1, 1, 1}, Color::Yellow());
        renderer().DrawOffscreen(320, 240);
    };
    for (int i = 0; i < 5; ++i) frame(i);
    const uint64_t before = allocations.load();
    for (int i = 5; i < 25; ++i) frame(i);
    EXPECT_EQ(allocations.load() - before, 0u);
    // Each frame drew its line and let it go.
    EXPECT_TRUE(DebugDraw::lines(DebugDraw::Depth::Tested).empty());
}

}  // namespace
}  // namespace engine::render_test
