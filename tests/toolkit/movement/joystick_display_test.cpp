// The joystick display: wiring by HUD names, and hiding the graphics without stopping the
// joystick.

#include "toolkit/movement/joystick_display.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/input/joystick.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle.h"
#include "toolkit/movement/input_manager_types.h"

namespace Korvel {
namespace {

using engine::GameObject;
using engine::Image;

// The display looks up the HUD by name while it is being added, so a test has to call Hud() before
// it creates the display.
class JoystickDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RegisterInputManagerTypes();
    }
    void TearDown() override { engine::ResetEngine(); }

    GameObject& Make(const char* name, GameObject* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->transform() : nullptr);
    }

    // The HUD as it is laid out, under a root of the given name.
    void Hud(const char* rootName) {
        // Builds two branches under the root: a panel with the toggle and the note, and the stick
        // with its background. Only the ring on the background and the handle below it should be
        // hidden; the other two images are there to be left out.
        GameObject& root = Make(rootName);
        GameObject& panel = Make("Panel", &root);
        GameObject& toggleObject = Make("ToggleJoystickAndNote", &panel);
        toggle = &toggleObject.AddComponent<engine::Toggle>();
        // Starts inactive so that a test can see the display switch it on.
        toggleObject.SetActive(false);
        note = &Make("Note", &panel);
        GameObject& stick = Make("Dynamic Joystick", &root);
        GameObject& background = Make("Background", &stick);
        ring = &background.AddComponent<Image>();
        handle = &Make("Handle", &background).AddComponent<Image>();
        GameObject& off = Make("Unused", &background);
        unused = &off.AddComponent<Image>();
        // Inactive under the background, so the display must pass over it when it gathers the
        // images.
        off.SetActive(false);
        // A child of the stick but not of the background, which puts it outside the part that gets
        // hidden.
        outside = &Make("Outside", &stick).AddComponent<Image>();
    }

    engine::World& world = engine::World::Get();
    // These stay null until Hud() has run, and a ResetEngine() in the middle of a test leaves them
    // pointing at objects that are gone.
    engine::Toggle* toggle = nullptr;
    GameObject* note = nullptr;
    Image* ring = nullptr;
    Image* handle = nullptr;
    Image* unused = nullptr;
    Image* outside = nullptr;
};

TEST_F(JoystickDisplayTest, WiresTheToggleTheNoteAndTheActiveImagesUnderTheBackground) {
    Hud("UIMap");
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    EXPECT_EQ(display.toggle.Get(), toggle);
    EXPECT_TRUE(toggle->gameObject().activeSelf());
    EXPECT_EQ(display.note.Get(), note);
    // No frame has run yet: the wiring is complete as soon as the component is added. The
    // background's own image comes first, then those below it.
    ASSERT_EQ(display.hides.size(), 2u);
    EXPECT_EQ(display.hides[0].Get(), ring);
    EXPECT_EQ(display.hides[1].Get(), handle);
}

TEST_F(JoystickDisplayTest, FallsBackToTheNewMapAndWiresNothingWithoutEither) {
    Hud("UIMapNew");
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    EXPECT_EQ(display.toggle.Get(), toggle);

    // Clears the HUD made above so that neither root name can be found; toggle and the other
    // members must not be read after this.
    engine::ResetEngine();
    auto& bare = Make("display").AddComponent<JoystickDisplay>();
    EXPECT_FALSE(bare.toggle.WasSet());
    EXPECT_TRUE(bare.hides.empty());
    EXPECT_FALSE(bare.note.WasSet());
    world.Frame(1 / 60.f);  // its first frame finds no toggle to hear, and goes on
}

TEST_F(JoystickDisplayTest, TheToggleHidesAndShowsTheGraphicsAndTheNoteFromTheFirstFrame) {
    Hud("UIMap");
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    // Wiring happens at creation but listening starts with the first frame, so this change leaves
    // the ring opaque.
    toggle->isOn(false);  // before its first frame: not heard
    EXPECT_EQ(ring->color().a, 1);
    world.Frame(1 / 60.f);

    // The toggle is already off from before the frame, and setting the value it shows fires
    // nothing. It has to go on first for the switch to off to be heard.
    toggle->isOn(true);
    toggle->isOn(false);
    // Hiding sets the alpha to 0 and leaves the objects active, so the joystick among them is not
    // switched off. The note is different: it is deactivated.
    EXPECT_EQ(ring->color(), (engine::Color{1, 1, 1, 0}));
    EXPECT_EQ(handle->color(), (engine::Color{1, 1, 1, 0}));
    EXPECT_EQ(unused->color(), engine::Color::White());
    EXPECT_EQ(outside->color(), engine::Color::White());
    EXPECT_FALSE(note->activeSelf());

    toggle->isOn(true);
    EXPECT_EQ(ring->color(), engine::Color::White());
    EXPECT_TRUE(note->activeSelf());
    (void)display;
}

TEST_F(JoystickDisplayTest, ChangeOpenTintsWhiteWhateverTheImagesShowedBefore) {
    Hud("UIMap");
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    // A tint with its own alpha, to show that it is not remembered: opening sets plain white, and
    // the 0.2, 0.4, 0.6 and 0.5 are lost.
    ring->color({0.2f, 0.4f, 0.6f, 0.5f});
    display.ChangeOpen(true);
    EXPECT_EQ(ring->color(), engine::Color::White());
}

TEST_F(JoystickDisplayTest, AHiddenJoystickKeepsWorking) {
    Hud("UIMap");
    auto& stick = world.Find("Dynamic Joystick")->AddComponent<engine::OnScreenJoystick>();
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    world.Frame(1 / 60.f);
    display.ChangeOpen(false);
    // Presses and drags 50 units straight up within one frame, after the graphics were hidden; the
    // stick must still read half deflection.
    engine::Input::QueuePointerDown({100, 100});
    engine::Input::QueuePointerMove({100, 150});
    world.Frame(1 / 60.f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 0.5f);
}

TEST_F(JoystickDisplayTest, ADisplayOutlivedByItsToggleIsNoLongerCalled) {
    Hud("UIMap");
    auto& display = Make("display").AddComponent<JoystickDisplay>();
    // The display starts to listen in this frame. Without it the toggle would have no listener to
    // drop, and the test would pass for the wrong reason.
    world.Frame(1 / 60.f);
    world.DestroyImmediate(display.gameObject());
    // With the listener still attached, this would turn the ring transparent or call into the
    // destroyed display.
    toggle->isOn(false);
    EXPECT_EQ(ring->color(), engine::Color::White());
}

TEST_F(JoystickDisplayTest, ReferencesTheSceneSetAreNotWiredOver) {
    Hud("UIMap");
    GameObject& other = Make("OtherToggle");
    auto& own = other.AddComponent<engine::Toggle>();
    // As a content file builds it: fields first, then the creation hooks.
    GameObject& holder = Make("display");
    // The cast down is valid because the component passed in is a JoystickDisplay. With
    // AddComponent the creation hooks would run before the toggle could be set, and the HUD's own
    // would be wired.
    auto& display = static_cast<JoystickDisplay&>(
        world.AttachWithoutHooks(holder, std::make_unique<JoystickDisplay>()));
    display.toggle = &own;
    world.RunCreationHooks(display);
    EXPECT_EQ(display.toggle.Get(), &own);
    // A toggle set beforehand turns off the whole search and not just its own part: no images are
    // gathered, and the HUD's toggle stays inactive.
    EXPECT_TRUE(display.hides.empty());
    EXPECT_FALSE(toggle->gameObject().activeSelf());
}

// The toggle the display hears: a listener that sets the value the toggle already shows
// must neither re-fire nor recurse.
TEST(Toggle, SettingTheShownValueDoesNotFire) {
    // This test has no fixture, so it resets the engine itself at both ends.
    engine::ResetEngine();
    auto& toggle = engine::World::Get().CreateObject("t").AddComponent<engine::Toggle>();
    int calls = 0;
    toggle.onValueChanged().AddListener([&](bool value) {
        ++calls;
        // Ends at once because the toggle already holds the new value when it calls its listeners;
        // otherwise this would call the listener again without end.
        toggle.isOn(value);
    });
    toggle.isOn(true);  // already on
    EXPECT_EQ(calls, 0);
    toggle.isOn(false);
    EXPECT_EQ(calls, 1);
    // Changes the value from off to on, yet the count stays at 1: listeners are passed over.
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(toggle.isOn());
    engine::ResetEngine();
}

}  // namespace
}  // namespace Korvel
