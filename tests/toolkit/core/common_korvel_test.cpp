// CommonKorvel's services: waits, the delayed call, the clamp, file search, the cached
// camera, the UI hit test, navigation-mesh points, add-on-demand components and the module
// lookup.

#include "toolkit/core/common_korvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/navmesh.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace Korvel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CommonKorvelTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    // Bound while the fixture is constructed, which is before SetUp runs, so the tests rely on the
    // reset keeping the same World object.
    engine::World& world = engine::World::Get();
};

TEST_F(CommonKorvelTest, OneSharedWaitPerExactDuration) {
    const engine::WaitForSeconds* half = CommonKorvel::GetWait(0.5f);
    // Compares pointers, not durations: the second request must give back the same wait object.
    EXPECT_EQ(CommonKorvel::GetWait(0.5f), half);
    EXPECT_EQ(half->seconds, 0.5f);
    EXPECT_NE(CommonKorvel::GetWait(1.0f), half);
    EXPECT_EQ(CommonKorvel::GetWait(1.0f)->seconds, 1.0f);
}

TEST(MaxWide, ClampsToABandCentredOnZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, maxWide, expected;
    };
    // maxWide is the full width of the band, so half of it lies on each side of zero: -3 with a
    // width of 4 becomes -2. Values on the edge stay as they are, and NaN gives the upper edge.
    for (const Case& c :
         {Case{0.8f, 1, 0.5f}, Case{-0.8f, 1, -0.5f}, Case{0.3f, 2, 0.3f}, Case{0.5f, 1, 0.5f},
          Case{-0.5f, 1, -0.5f}, Case{nan, 1, 0.5f}, Case{-3, 4, -2}})
        EXPECT_EQ(CommonKorvel::MaxWide(c.x, c.maxWide), c.expected)
            << "x " << c.x << ", maxWide " << c.maxWide;
    // With the width left out, the result is that of a width of 1.
    EXPECT_EQ(CommonKorvel::MaxWide(0.8f), 0.5f);
}

TEST_F(CommonKorvelTest, InvokeOfZeroRunsOnceAtTheNextTweenUpdate) {
    int runs = 0;
    CommonKorvel::Invoke(0, [&] { ++runs; });
    // Even a zero delay does not run the action inside the call to Invoke itself.
    EXPECT_EQ(runs, 0);
    world.Frame(kFrame);
    EXPECT_EQ(runs, 1);
    world.Frame(kFrame);
    // The second frame shows that the call does not repeat.
    EXPECT_EQ(runs, 1);
}

TEST_F(CommonKorvelTest, InvokeWaitsOutItsDurationInGameTime) {
    int runs = 0;
    CommonKorvel::Invoke(0.5f, [&] { ++runs; });
    world.Simulate(0.25f);
    EXPECT_EQ(runs, 0);
    // Brings the total to 0.75 seconds, past the 0.5 asked for; the first step stopped short at
    // 0.25.
    world.Simulate(0.5f);
    EXPECT_EQ(runs, 1);
}

TEST_F(CommonKorvelTest, ACancelledInvokeNeverRuns) {
    int runs = 0;
    engine::Tween call = CommonKorvel::Invoke(0, [&] { ++runs; });
    // Killed before any frame has run, so the pending call never gets an update in which to fire.
    call.Kill();
    world.Simulate(0.1f);
    EXPECT_EQ(runs, 0);
}

TEST_F(CommonKorvelTest, InvokeOutlivesTheObjectsOfTheScene) {
    int runs = 0;
    engine::GameObject& holder = world.CreateObject("holder");
    CommonKorvel::Invoke(0.1f, [&] { ++runs; });
    // Destroyed while the call is still pending, to show that the delay does not hang on an object
    // in the scene.
    engine::Destroy(holder);
    world.Simulate(0.2f);
    EXPECT_EQ(runs, 1);
}

class GetFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        // The random number keeps runs that share the temp directory out of each other's folders.
        root = std::filesystem::temp_directory_path() / ("getfiles-" + std::to_string(seed()));
        // "notes.txt" and "sub/e.pngx" are there to be left out: "*.png" has to match the whole
        // name, not just its beginning.
        for (const char* f :
             {"b.png", "a.jpg", "sub/c.png", "sub/deeper/d.jpg", "notes.txt", "sub/e.pngx"}) {
            const std::filesystem::path p = root / f;
            // Opening an output stream does not create folders, so the parents must exist first.
            // The first file also brings the root itself into being.
            std::filesystem::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a search begins.
            std::ofstream(p) << "x";
        }
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string At(const char* relative) const { return (root / relative).string(); }
    std::filesystem::path root;
};

TEST_F(GetFilesTest, PatternsComeInOrderAndSearchSubfoldersByDefault) {
    // Results are grouped by pattern, not by folder: both .png files come before any .jpg, and
    // within a pattern the top folder comes before its subfolders.
    EXPECT_EQ(CommonKorvel::GetFiles(root.string(), "*.png|*.jpg"),
              (std::vector<std::string>{At("b.png"), At("sub/c.png"), At("a.jpg"),
                                        At("sub/deeper/d.jpg")}));
}

TEST_F(GetFilesTest, TheTopFolderOnlyWhenAsked) {
    EXPECT_EQ(CommonKorvel::GetFiles(root.string(), "*.png|*.jpg", SearchOption::TopDirectoryOnly),
              (std::vector<std::string>{At("b.png"), At("a.jpg")}));
}

TEST_F(GetFilesTest, AFileMatchingTwoPatternsIsListedTwice) {
    // "b.png" fits "?.png" and also "b*". Each pattern adds its own matches and duplicates are
    // kept.
    EXPECT_EQ(CommonKorvel::GetFiles(root.string(), "?.png|b*", SearchOption::TopDirectoryOnly),
              (std::vector<std::string>{At("b.png"), At("b.png")}));
}

TEST_F(GetFilesTest, AMissingFolderThrows) {
    EXPECT_THROW(CommonKorvel::GetFiles((root / "absent").string(), "*"),
                 std::filesystem::filesystem_error);
}

engine::Camera& MakeCamera(engine::World& world, const char* name, bool main) {
    auto& camera = world.CreateObject(name).AddComponent<engine::Camera>();
    camera.mainCamera(main);
    return camera;
}

TEST_F(CommonKorvelTest, TheMainCameraIsTheFirstEnabledOneMarkedMain) {
    MakeCamera(world, "side", false);
    // Marked main and created before the expected camera, so only its being disabled can rule it
    // out.
    engine::Camera& off = MakeCamera(world, "off", true);
    off.enabled(false);
    engine::Camera& main = MakeCamera(world, "main", true);
    EXPECT_EQ(engine::Camera::main(), &main);
}

TEST_F(CommonKorvelTest, TheCachedCameraIsRefreshedOnceItIsDestroyed) {
    // Finding no camera is not remembered: the next call picks up the one created in between.
    EXPECT_EQ(CommonKorvel::Camera(), nullptr);
    engine::Camera& first = MakeCamera(world, "first", true);
    EXPECT_EQ(CommonKorvel::Camera(), &first);
    // A second main camera does not displace the cached one while it lives.
    engine::Camera& second = MakeCamera(world, "second", true);
    EXPECT_EQ(CommonKorvel::Camera(), &first);
    engine::Destroy(first.gameObject());
    world.Frame(kFrame);
    // The cache looked again once its camera was gone and found the one it had passed over before.
    EXPECT_EQ(CommonKorvel::Camera(), &second);
}

void ExpectOverUi(engine::Vector2 at, bool over) {
    engine::Pointer::position(at);
    // The point goes into the message because callers loop over several, and a bare failure would
    // not say which one.
    EXPECT_EQ(CommonKorvel::IsOverUi(), over) << "at (" << at.x << ", " << at.y << ")";
}

// Reports one hit inside a screen rectangle.
struct RectRaycaster : engine::BaseRaycaster {
    // Both corners start at the origin, so a test may set just max and get a rectangle from (0,
    // 0). The edges count as inside.
    engine::Vector2 min{0, 0}, max{0, 0};
    // Adds to the list without clearing it, so hits already put there by other raycasters are
    // kept.
    void Raycast(const engine::PointerEventData& e,
                 std::vector<engine::RaycastResult>& out) override {
        if (e.position.x >= min.x && e.position.x <= max.x && e.position.y >= min.y &&
            e.position.y <= max.y)
            out.push_back({engine::Ref<engine::GameObject>(&gameObject()), 0});
    }
};

TEST_F(CommonKorvelTest, IsOverUiAsksEveryEnabledRaycasterAtThePointer) {
    world.CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    auto& button = world.CreateObject("Button").AddComponent<RectRaycaster>();
    button.min = {10, 10};
    button.max = {50, 30};
    engine::Pointer::position({20, 20});
    EXPECT_TRUE(CommonKorvel::IsOverUi());
    engine::Pointer::position({60, 20});
    EXPECT_FALSE(CommonKorvel::IsOverUi());
    engine::Pointer::position({20, 20});
    // The pointer is back inside the rectangle, so only the disabled raycaster can explain the
    // false that follows.
    button.enabled(false);
    EXPECT_FALSE(CommonKorvel::IsOverUi());
}

TEST_F(CommonKorvelTest, IsOverUiOnACanvasIsTrueOverAButtonOnlyWhileItsPageTakesThePointer) {
    // Fixes the screen size so that the points below can be worked out: the centre is (640, 360).
    engine::Screen::currentResolution({1280, 720, 60});
    world.CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    engine::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::GraphicRaycaster>();
    engine::GameObject& page = world.CreateObject("Page", &canvas.transform());
    engine::CanvasGroup& group = page.AddComponent<engine::CanvasGroup>();
    // Every element is made a child of the page, so the page's CanvasGroup governs them all.
    const auto element = [&page](const char* name, engine::Vector2 at) -> engine::GameObject& {
        engine::GameObject& o = engine::World::Get().CreateObject(name, &page.transform());
        auto& r = o.AddComponent<engine::RectTransform>();
        r.sizeDelta = {200, 80};
        r.anchoredPosition(at);
        return o;
    };
    engine::GameObject& button = element("Button", {0, 0});
    button.AddComponent<engine::Image>();
    button.AddComponent<engine::Button>();
    // The title takes up space on screen but is no raycast target, so the pointer passes through
    // it.
    element("Title", {0, 200}).AddComponent<engine::Text>().raycastTarget = false;
    world.Frame(kFrame);

    struct Case {
        engine::Vector2 at;
        bool over;
    };
    // The button is 200 by 80 around the centre, covering x 540 to 740 and y 320 to 400, so (735,
    // 395) is just inside a corner. The title sits 200 higher, around (640, 560).
    for (const Case& c : {Case{{640, 360}, true}, Case{{735, 395}, true}, Case{{100, 100}, false},
                          Case{{640, 560}, false}})  // the last on the title
        ExpectOverUi(c.at, c.over);
    // A page hidden from the pointer lets it through to the arena.
    group.blocksRaycasts = false;
    world.Frame(kFrame);
    ExpectOverUi({640, 360}, false);
    // Puts back a default resolution so that the size chosen here does not carry over into later
    // tests.
    engine::Screen::currentResolution({});
}

TEST_F(CommonKorvelTest, IsOverUiWithoutAnEventSystemIsFalse) {
    auto& button = world.CreateObject("Button").AddComponent<RectRaycaster>();
    button.max = {100, 100};
    // Inside the raycaster's rectangle, so the false result comes from there being no EventSystem.
    engine::Pointer::position({5, 5});
    EXPECT_FALSE(CommonKorvel::IsOverUi());
}

struct FixedMesh : engine::NavMeshBackend {
    engine::NavMeshTriangulation mesh;
    // Returns a copy of the current mesh, so a test can change the mesh between calls.
    engine::NavMeshTriangulation CalculateTriangulation() const override { return mesh; }
};

class NavMeshPositionTest : public CommonKorvelTest {
  protected:
    void SetUp() override {
        // This override replaces the base version, so the engine reset has to be called by hand.
        // The backend is set after it, so the reset cannot undo it.
        CommonKorvelTest::SetUp();
        engine::NavMesh::SetBackend(&backend);
    }
    // The backend is a member of the fixture and dies with it, so the engine must let go of the
    // pointer first.
    void TearDown() override { engine::NavMesh::SetBackend(nullptr); }
    FixedMesh backend;
};

TEST_F(NavMeshPositionTest, DrawsAPositionThenTwoBlendsFromTheSharedSource) {
    // Two triangles of a square: positions 0..2 can be drawn, so corners may straddle them.
    backend.mesh.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    backend.mesh.indices = {0, 1, 2, 0, 2, 3};
    for (uint64_t seed : {1u, 2u, 3u, 40u}) {
        engine::Random::InitState(seed);
        const engine::Vector3 got = CommonKorvel::RandomNavMeshPosition();
        engine::Prng replay(seed);
        // The replay must draw in the same order as the code under test: the position first, then
        // the two blends. Swapping any of them would give another point.
        const int a = replay.Range(0, 3);
        const float r1 = replay.Value01(), r2 = replay.Value01();
        const auto& v = backend.mesh.vertices;
        const auto& ix = backend.mesh.indices;
        // First a point on the edge between the first two corners, then a blend from there towards
        // the third. With a = 2 the corners are index entries 2, 3 and 4, that is vertices 2, 0
        // and 2.
        const engine::Vector3 p = v[ix[a]] + (v[ix[a + 1]] - v[ix[a]]) * r1;
        const engine::Vector3 expected = p + (v[ix[a + 2]] - p) * r2;
        // Exact equality holds only while both sides do the same arithmetic in the same order.
        EXPECT_EQ(got, expected) << "seed " << seed;
    }
}

TEST_F(NavMeshPositionTest, OneTriangleAlwaysUsesIt) {
    backend.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    backend.mesh.indices = {0, 1, 2};
    engine::Random::InitState(9);
    for (int i = 0; i < 20; ++i) {
        const engine::Vector3 p = CommonKorvel::RandomNavMeshPosition();
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.z, 0);
        // The long side of this triangle is x + z = 1; the small excess allows for rounding.
        EXPECT_LE(p.x + p.z, 1.0001f);
    }
}

TEST_F(NavMeshPositionTest, NoMeshThrowsOutOfRange) {
    // The fixture's mesh is still empty here.
    EXPECT_THROW(CommonKorvel::RandomNavMeshPosition(), std::out_of_range);
    backend.mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    // Two indices are fewer than one triangle needs, so this counts as no mesh, as does having no
    // backend at all.
    backend.mesh.indices = {0, 1};
    EXPECT_THROW(CommonKorvel::RandomNavMeshPosition(), std::out_of_range);
    engine::NavMesh::SetBackend(nullptr);
    EXPECT_THROW(CommonKorvel::RandomNavMeshPosition(), std::out_of_range);
}

struct Marker : engine::Component {};

TEST_F(CommonKorvelTest, SetComponentAddsOnlyWhenMissing) {
    engine::GameObject& o = world.CreateObject("o");
    auto& host = o.AddComponent<engine::Camera>();
    Marker& added = CommonKorvel::SetComponent<Marker>(host);
    EXPECT_EQ(o.GetComponent<Marker>(), &added);
    // Any component can name the object: the camera was the host before and the transform is now,
    // and both lead to the same Marker.
    EXPECT_EQ(&CommonKorvel::SetComponent<Marker>(o.transform()), &added);
    EXPECT_EQ(o.GetComponents<Marker>().size(), 1u);
}

// Each test starts as a new process would: nothing looked up yet.
class LoadCheck : public ::testing::Test {
  protected:
    void SetUp() override { CommonKorvel::ResetModuleLookups(); }
    // Clears again afterwards so that a lookup remembered here does not silence or alter one in a
    // later test.
    void TearDown() override { CommonKorvel::ResetModuleLookups(); }
};

constexpr const char* kModuleLine = "Could not load module com.korvel; using the main module";

// The info lines a lookup logged, in order.
std::vector<std::string> InfoLines(const engine::LogCapture& log) {
    std::vector<std::string> lines;
    for (const engine::LogEntry& e : log.entries()) {
        // A lookup may log only at Info level; an entry at another level fails here but is still
        // returned for comparison.
        EXPECT_EQ(e.level, engine::LogLevel::Info) << e.text;
        lines.push_back(e.text);
    }
    return lines;
}

TEST_F(LoadCheck, FallsBackToTheMainModuleWithOneLogLine) {
    engine::LogCapture log;
    // Must be paired with GetCapturedStdout, which also ends the capture.
    testing::internal::CaptureStdout();
    const std::string_view module = CommonKorvel::LoadCheck();
    // Standard output is the results' (and a "--trace -"'s) alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(module, engine::kMainModule);
    EXPECT_EQ(InfoLines(log), std::vector<std::string>{kModuleLine});
}

TEST_F(LoadCheck, LooksOnceSoEveryLaterAskingIsSilent) {
    // Every state table of every match asks.
    engine::LogCapture log;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(CommonKorvel::LoadCheck(), engine::kMainModule);
    EXPECT_EQ(InfoLines(log), std::vector<std::string>{kModuleLine});

    // Once forgotten, it looks and reports again.
    CommonKorvel::ResetModuleLookups();
    // Drops the line from the first lookup; otherwise the comparison below would find two.
    log.Clear();
    CommonKorvel::LoadCheck();
    EXPECT_EQ(InfoLines(log), std::vector<std::string>{kModuleLine});
}

struct ToolClass : engine::ClassObject {};

TEST_F(LoadCheck, LoadToolsUsesItsModuleOnceRegistered) {
    // Registering one class under the module's name is enough for the lookup to find it.
    engine::ClassRegistry::Register<ToolClass>("com.korvel.tools", "ToolClass");
    engine::LogCapture log;
    EXPECT_EQ(CommonKorvel::LoadTools(), "com.korvel.tools");
    EXPECT_EQ(CommonKorvel::LoadTools(), "com.korvel.tools");
    // A module that is found leaves no log entry at any level; only the fallback reports itself.
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace Korvel
