// The close-shot toggle: its wiring by the HUD's and the system's names while editing, and
// the switch between the size taken on the first frame and the close one.

#include "toolkit/camera/close_shot_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "tests/toolkit/camera/camera_fixture.h"

namespace Korvel::camera_test {
namespace {

using engine::GameObject;

// The two sizes differ from each other and from the 8 and 11 used in the tests below, so a
// compared lens size tells which source it came from. All are small whole numbers, which a float
// holds exactly, so EXPECT_EQ is enough.
constexpr float kNormalSize = 6;
constexpr float kCloseSize = 2;

// The fixture works on the one global world, so the engine is reset on both sides of a test. The
// world reference is taken when the fixture is built, before SetUp resets the engine, so it relies
// on World::Get() naming the same object afterwards. A test that resets midway must build its
// objects again before using cam or toggle.
class CloseShotTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    void TearDown() override { engine::ResetEngine(); }

    GameObject& Make(const char* name, GameObject* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->transform() : nullptr);
    }

    // A close shot wired by hand to a camera of normal size 6 and a toggle, close size 2.
    CloseShotCamera& Wired() {
        cam = &Make("Virtual Camera").AddComponent<engine::VirtualCamera>();
        cam->lens.orthographicSize = kNormalSize;
        toggle = &Make("ToggleCameraCloser").AddComponent<engine::Toggle>();
        // The component's normal size is not set here, because the first frame takes it from the
        // lens.
        CloseShotCamera& shot = Make("CloseShotCamera").AddComponent<CloseShotCamera>();
        shot.vCamera = cam;
        shot.toggle = toggle;
        shot.close = kCloseSize;
        return shot;
    }

    // Reads through cam, so Wired() must have run and the camera's object must still exist.
    float Size() const { return cam->lens.orthographicSize; }

    engine::World& world = engine::World::Get();
    engine::VirtualCamera* cam = nullptr;
    engine::Toggle* toggle = nullptr;
};

// -------------------------------------------------------------------- the wiring

// The scene around the close shot: a HUD root with the closer deep below it, switched off
// as the HUD ships it, and a system object with its camera below it.
struct Layout {
    // The defaults describe a scene in which both lookups succeed, so a row of the table names
    // just the one thing it changes.
    const char* hud = "UIMap";  // nullptr: no HUD at all
    bool closer = true;         // "ToggleCameraCloser" under the HUD
    bool closerToggle = true;   // a toggle on it
    const char* system = "System";
    int cameraDepth = 2;  // 0: on the system object itself (and another below it); -1: none
};

// A false flag does not mean null: it means the field must still hold the object it had before
// OnValidate.
struct WiringCase {
    const char* name;
    Layout layout;
    bool wiresToggle;
    bool wiresCamera;
};

// The toggle and the camera are looked up independently: without a HUD the toggle is kept but the
// camera is still wired, and without a system it is the other way round. The near-miss names
// "UIMapNew" and "Systems" show that a name has to match in full, not just at its start.
const WiringCase kWiring[] = {
    {"the HUD's toggle and the system's camera", {}, true, true},
    {"the camera on the system object comes first", {.cameraDepth = 0}, true, true},
    {"no HUD", {.hud = nullptr}, false, true},
    {"a HUD under another name", {.hud = "UIMapNew"}, false, true},
    {"a HUD without the closer", {.closer = false}, false, true},
    {"a closer without a toggle", {.closerToggle = false}, false, true},
    {"no system", {.system = nullptr}, true, false},
    {"a system under another name", {.system = "Systems"}, true, false},
    {"a system without a camera", {.cameraDepth = -1}, true, false},
};

using CloseShotWiring = CloseShotTest;

TEST_F(CloseShotWiring, TakesTheNamedObjectsItFindsAndKeepsWhatItHadForTheRest) {
    for (const WiringCase& c : kWiring) {
        SCOPED_TRACE(c.name);
        // The rows reuse the same object names, so a "UIMap" left from an earlier row would be
        // found in the row that has no HUD.
        engine::ResetEngine();
        const Layout& l = c.layout;
        // Found first by any search that ignores the names.
        auto& ownCamera = Make("Own Camera").AddComponent<engine::VirtualCamera>();
        auto& ownToggle = Make("Own Toggle").AddComponent<engine::Toggle>();

        engine::Toggle* hudToggle = nullptr;
        GameObject* closer = nullptr;
        if (l.hud) {
            GameObject& hud = Make(l.hud);
            // The closer ends up three levels below the HUD root, where a search of direct
            // children alone would miss it.
            GameObject& panel = Make("Settings", &Make("Panel", &hud));
            if (l.closer) {
                closer = &Make("ToggleCameraCloser", &panel);
                if (l.closerToggle) hudToggle = &closer->AddComponent<engine::Toggle>();
                // Switched off before OnValidate runs, so the lookup has to reach inactive objects
                // too.
                closer->SetActive(false);
            }
        }
        engine::VirtualCamera* systemCamera = nullptr;
        if (l.system) {
            GameObject& system = Make(l.system);
            GameObject& rig = Make("Rig", &Make("Cameras", &system));
            // With depth 0 there are two cameras under the system, and the one on the system
            // object itself is expected. For other depths from 0 up, the rig's camera is the only
            // one and becomes the expected one.
            if (l.cameraDepth == 0) systemCamera = &system.AddComponent<engine::VirtualCamera>();
            if (l.cameraDepth >= 0) {
                auto& below = rig.AddComponent<engine::VirtualCamera>();
                if (!systemCamera) systemCamera = &below;
            }
        }

        CloseShotCamera& shot = Make("CloseShotCamera").AddComponent<CloseShotCamera>();
        // Both fields start filled, so a failed lookup that cleared them would show up as null
        // instead of the own object.
        shot.toggle = &ownToggle;
        shot.vCamera = &ownCamera;
        shot.OnValidate();

        EXPECT_EQ(shot.toggle.Get(), c.wiresToggle ? hudToggle : &ownToggle);
        // In the row whose closer has no toggle the closer exists but must stay off: it is
        // switched on only when its toggle is taken.
        if (closer) {
            EXPECT_EQ(closer->activeSelf(), c.wiresToggle) << "the closer is switched on";
        }
        EXPECT_EQ(shot.vCamera.Get(), c.wiresCamera ? systemCamera : &ownCamera);
    }
}

// Here both fields start empty, and the camera sits on the system object itself. OnValidate has to
// come before the first frame, since that frame reads the lens size and starts listening to the
// toggle that was wired.
TEST_F(CloseShotWiring, WiresAnEmptyComponentAndRunsWithWhatItWired) {
    GameObject& closer = Make("ToggleCameraCloser", &Make("UIMap"));
    auto& hudToggle = closer.AddComponent<engine::Toggle>();
    auto& systemCamera = Make("System").AddComponent<engine::VirtualCamera>();
    systemCamera.lens.orthographicSize = kNormalSize;
    CloseShotCamera& shot = Make("CloseShotCamera").AddComponent<CloseShotCamera>();
    shot.close = kCloseSize;
    shot.OnValidate();
    world.Frame(kFrame);
    hudToggle.isOn(false);
    EXPECT_EQ(systemCamera.lens.orthographicSize, kCloseSize);
}

// -------------------------------------------------------------------- the switch

using CloseShot = CloseShotTest;

TEST_F(CloseShot, TheToggleSwitchesBetweenTheSizeTakenOnTheFirstFrameAndTheCloseOne) {
    // On means the normal size and off the close one. Starting on, the sizes run 8, 2, 8; starting
    // off they run 8, 8, 2, so in that pass only the second switch changes the lens.
    for (const bool onAtStart : {true, false}) {
        SCOPED_TRACE(onAtStart ? "toggle on at start" : "toggle off at start");
        engine::ResetEngine();
        CloseShotCamera& shot = Wired();
        toggle->isOn(onAtStart);
        cam->lens.orthographicSize = 8;  // the first frame's size is the one taken
        world.Frame(kFrame);
        EXPECT_EQ(shot.normal, 8);
        EXPECT_EQ(Size(), 8) << "the toggle's first state is not applied";

        toggle->isOn(!onAtStart);
        EXPECT_EQ(Size(), onAtStart ? kCloseSize : 8);
        toggle->isOn(onAtStart);
        EXPECT_EQ(Size(), onAtStart ? 8 : kCloseSize);
    }
}

TEST_F(CloseShot, SwitchingOnRestoresTheSizeTakenAtStartWhateverTheLensShowsSince) {
    Wired();
    world.Frame(kFrame);
    // Moves the lens away from the stored 6 after the first frame. Switching off and on must then
    // give 2 and 6; a size read again at the moment of switching would give 11.
    cam->lens.orthographicSize = 11;
    toggle->isOn(false);
    EXPECT_EQ(Size(), kCloseSize);
    toggle->isOn(true);
    EXPECT_EQ(Size(), kNormalSize);
}

TEST_F(CloseShot, SwitchingBeforeTheFirstFrameIsNotHeard) {
    Wired();
    toggle->isOn(false);
    EXPECT_EQ(Size(), kNormalSize);
    // The frame does not catch up with the earlier switch either: the size stays 6 although the
    // toggle is already off.
    world.Frame(kFrame);
    EXPECT_EQ(Size(), kNormalSize);
}

TEST_F(CloseShot, AComponentOrCameraThatIsGoneNoLongerReactsToTheToggle) {
    CloseShotCamera& shot = Wired();
    world.Frame(kFrame);
    // Removes the component at once, with no frame in between, while the toggle and the camera
    // live on. The switch that follows must leave the lens at 6.
    world.DestroyImmediate(shot.gameObject());
    toggle->isOn(false);
    EXPECT_EQ(Size(), kNormalSize);

    engine::ResetEngine();
    Wired();
    world.Frame(kFrame);
    // From here on cam points to a destroyed component, so this half checks no size and only has
    // to get through both switches.
    world.DestroyImmediate(cam->gameObject());
    toggle->isOn(false);  // nothing left to size, and nothing breaks
    toggle->isOn(true);
}

TEST_F(CloseShot, AMissingToggleOrCameraIsReportedWithTheComponentsPath) {
    struct Case {
        const char* missing;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*clear)(CloseShotCamera&);
    };
    const Case cases[] = {
        {"toggle", [](CloseShotCamera& s) { s.toggle = nullptr; }},
        {"vCamera", [](CloseShotCamera& s) { s.vCamera = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        engine::ResetEngine();
        c.clear(Wired());
        // The capture has to be in place before the first frame, which is when the missing field
        // is reported.
        engine::LogCapture log;
        world.Frame(kFrame);
        // One single entry must meet all three conditions: the error level, the quoted path and
        // the name of the missing field. The object has no parent, so its path is just its name.
        const bool reported =
            std::any_of(log.entries().begin(), log.entries().end(), [&](const engine::LogEntry& e) {
                return e.level == engine::LogLevel::Error &&
                       e.text.find("\"CloseShotCamera\"") != std::string::npos &&
                       e.text.find(std::string("has no ") + c.missing) != std::string::npos;
            });
        EXPECT_TRUE(reported);
    }
}

}  // namespace
}  // namespace Korvel::camera_test
