// The small HUD widgets: the label that keeps its world rotation, the health bar, the
// toggle that moves items aside, the name label and the demonstration hand.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/toolkit/hud/hud_fixture.h"
#include "toolkit/hud/ui_health.h"
#include "toolkit/hud/ui_look_at_camera.h"
#include "toolkit/hud/ui_move_down.h"
#include "toolkit/hud/ui_show_name.h"
#include "toolkit/hud/video_hand_ctr.h"

namespace Korvel::hud_test {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Turns its object about the world's up axis every frame, as a guy turning would.
struct Spinner : engine::Component {
    // 7 a frame adds up to 140 over the 20 frames of the test, so a label that followed its
    // carrier would soon be far off.
    void Update() override { transform().Rotate({0, 1, 0}, 7, engine::Space::World); }
};

// q and -q describe the same rotation, hence the absolute value of the dot product. That product
// is the cosine of half the angle between the two, so the limit of 1 - 1e-5 allows about half a
// degree. A rotation containing NaN compares false and fails.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

// -- UiLookAtCamera --

struct LookCase {
    const char* name;
    bool useRelative;
    float x;
    bool parented;  // under a canvas that sits on a turning guy
    // The world rotation expected after each frame, from the guy's and the canvas's.
    std::function<Quaternion(const engine::Transform& guy, const engine::Transform& canvas,
                             const engine::Transform& label)>
        expected;
    friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
};

class LookAtCamera : public HudTest, public ::testing::WithParamInterface<LookCase> {};

// The canvas tilts about z and the label about y, so the two cannot be mistaken for each other
// when a case expects one of them.
const Quaternion kCanvasTilt = engine::AngleAxis(30, {0, 0, 1});
const Quaternion kLabelOwn = engine::AngleAxis(20, {0, 1, 0});

// Builds guy, canvas and label, sets their rotations before the first frame, and compares the
// label's world rotation with the case's expectation after each frame.
TEST_P(LookAtCamera, HoldsItsWorldRotationEveryFrameHoweverTheCarrierTurns) {
    const LookCase& c = GetParam();
    engine::GameObject& guy = Object("Guy");
    guy.AddComponent<Spinner>();
    engine::GameObject& canvas = Object("Canvas", &guy);
    canvas.transform().localRotation(kCanvasTilt);
    // Without a parent the guy and the canvas still exist and turn, but the label has no tie to
    // them.
    engine::GameObject& label = c.parented ? Object("Label", &canvas) : Object("Label");
    label.transform().localRotation(kLabelOwn);
    UiLookAtCamera& look = label.AddComponent<UiLookAtCamera>();
    look.m_UseRelativeRotation = c.useRelative;
    look.x = c.x;
    for (int f = 0; f < 20; ++f) {
        // The check comes after the whole frame, when the guy has turned. A label corrected before
        // that turn would be 7 behind its expected rotation.
        Frames(1);
        ASSERT_TRUE(
            SameRotation(label.transform().rotation(),
                         c.expected(guy.transform(), canvas.transform(), label.transform())))
            << "frame " << f;
    }
}

// With a tilt of 45 neither the canvas's rotation nor the label's own plays a part. With 0 or NaN
// the label holds its parent's local rotation, without the guy's turn, or its own if it has no
// parent. Switched off, the usual chain of parent rotations applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookAtCamera,
    ::testing::Values(LookCase{"tiltedAboutWorldX", true, 45, true,
                               [](auto&, auto&, auto&) {
                                   return engine::AngleAxis(45, {1, 0, 0});
                               }},
                      LookCase{"heldAtItsParentsLocalRotation", true, 0, true,
                               [](auto&, auto&, auto&) { return kCanvasTilt; }},
                      LookCase{"notANumberIsNoTilt", true, std::numeric_limits<float>::quiet_NaN(),
                               true, [](auto&, auto&, auto&) { return kCanvasTilt; }},
                      LookCase{"switchedOffItTurnsWithItsCarrier", false, 45, true,
                               [](const engine::Transform& guy, auto&, auto&) {
                                   // Read after the frame, guy.rotation() includes this frame's
                                   // turn. The product runs from the outermost parent inwards, and
                                   // quaternion products do not commute, so the order matters.
                                   return guy.rotation() * kCanvasTilt * kLabelOwn;
                               }},
                      LookCase{"withoutAParentItHoldsItsOwnStart", true, 0, false,
                               [](auto&, auto&, auto&) { return kLabelOwn; }}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// -- UIHealth --

class Health : public HudTest {
  protected:
    // The slider sits on the widget's own object, the fill and the number on children. Each
    // reference is set by hand, since no scene file is loaded here to do it.
    void SetUp() override {
        HudTest::SetUp();
        engine::GameObject& bar = Object("Bar");
        health = &bar.AddComponent<UIHealth>();
        health->healthSlider = bar.AddComponent<engine::Slider>();
        health->fill = Object("Fill", &bar).AddComponent<engine::Image>();
        health->number = Object("Number", &bar).AddComponent<engine::Text>();
        health->normal = engine::Color::Green();
        health->low = engine::Color::Red();
    }
    // Owned by the world and made anew for each test by SetUp.
    UIHealth* health = nullptr;
};

TEST_F(Health, TheFillTurnsLowAtThirtyPercentOfTheMaximumOrLess) {
    struct Case {
        float max, value;
        bool low;
    };
    // The limit itself counts as low: 30 of 100 is low and 30.5 is not. The pairs with a maximum
    // of 10 show that it is a share and not a fixed 30, as 3 is low and 3.01 is not. 150 and -5
    // lie outside the bar and still get a colour.
    const Case cases[] = {{100, 30, true},    {100, 30.5f, false}, {100, 0, true},
                          {100, 100, false},  {100, 150, false},   {10, 3, true},
                          {10, 3.01f, false}, {100, -5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
        // One widget serves all the cases. SetDefault sets both the maximum and the value to
        // c.max, so each case starts from a full bar.
        health->SetDefault(c.max);
        EXPECT_EQ(health->healthSlider->maxValue(), c.max);
        EXPECT_EQ(health->healthSlider->value(), c.max);
        health->UpdateHealth(c.value);
        EXPECT_EQ(health->fill->color(), c.low ? health->low : health->normal);
    }
    health->SetDefault(100);
    health->UpdateHealth(40);
    EXPECT_EQ(health->healthSlider->value(), 40);
}

// The caller supplies the finished text, which is shown as given. ShowNumber switches the number's
// object on and off.
TEST_F(Health, TheNumberIsFilledAndShownOnRequest) {
    health->UpdateNumber("75/100");
    EXPECT_EQ(health->number->text(), "75/100");
    health->ShowNumber(false);
    EXPECT_FALSE(health->number->gameObject().activeSelf());
    health->ShowNumber(true);
    EXPECT_TRUE(health->number->gameObject().activeSelf());
}

TEST_F(Health, AnUnsetPartIsRefusedByName) {
    health->fill = nullptr;
    // SetDefault has to work without a fill. It stands outside the try, so the refusal must come
    // from UpdateHealth.
    health->SetDefault(100);
    try {
        health->UpdateHealth(10);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        // The message names the widget's type, its object and the unset field, so it can be traced
        // to a place in the scene.
        EXPECT_STREQ(e.what(), "UIHealth \"Bar\" has no fill");
    }
}

// -- UIMoveDown --

class MoveDown : public HudTest {
  protected:
    // `map` ("UIMap" or "UIMapNew") holding Panel/ToggleUIMoveDown, switched off, and two
    // items; the widget on "Mover", wired by OnValidate.
    UIMoveDown& Make(const std::string& map = "UIMapNew") {
        engine::GameObject& root = Object(map);
        engine::GameObject& switchObject = Object("ToggleUIMoveDown", &Object("Panel", &root));
        toggle = &switchObject.AddComponent<engine::Toggle>();
        toggle->SetIsOnWithoutNotify(false);
        // The toggle starts inactive, so OnValidate has to find it among inactive objects as well
        // and then switch it on.
        switchObject.SetActive(false);
        a = &Object("A", &root);
        b = &Object("B", &root);
        a->transform().position({1, 1, 0});
        b->transform().position({2, 2, 0});
        UIMoveDown& move = Object("Mover").AddComponent<UIMoveDown>();
        move.list = {&a->transform(), &b->transform()};
        // Three positions for two items: having more than needed is allowed, and the third is not
        // used.
        move.positions = {{10, 1, 0}, {20, 2, 0}, {30, 3, 0}};
        // Called by hand, since the lookup of the toggle by name happens here and not in the first
        // frame.
        move.OnValidate();
        return move;
    }
    engine::Toggle* toggle = nullptr;
    engine::GameObject* a = nullptr;
    engine::GameObject* b = nullptr;
};

TEST_F(MoveDown, TheToggleMovesTheItemsAsideAndBackWhereTheyStoodAtTheStart) {
    UIMoveDown& move = Make();
    EXPECT_EQ(move.toggle.Get(), toggle);
    EXPECT_TRUE(toggle->gameObject().activeSelf()) << "wiring shows the toggle";
    // The first frame notes where the items stand. Items moved before it would return to the new
    // place, not to the one set in Make.
    Frames(1);
    EXPECT_EQ(move.olds, (std::vector<Vector3>{{1, 1, 0}, {2, 2, 0}}));

    // Item i goes to positions[i], and switching off brings it back to olds[i].
    toggle->isOn(true);
    EXPECT_EQ(a->transform().position(), Vector3(10, 1, 0));
    EXPECT_EQ(b->transform().position(), Vector3(20, 2, 0));
    toggle->isOn(false);
    EXPECT_EQ(a->transform().position(), Vector3(1, 1, 0));
    EXPECT_EQ(b->transform().position(), Vector3(2, 2, 0));
}

TEST_F(MoveDown, UIMapComesBeforeUIMapNewAndAnUnknownSceneKeepsItsToggle) {
    UIMoveDown& move = Make("UIMapNew");
    // This toggle hangs directly under "UIMap", without a Panel between, so the lookup does not
    // depend on the depth. Both maps exist now, and the second OnValidate must change over to this
    // one.
    engine::GameObject& other = Object("ToggleUIMoveDown", &Object("UIMap"));
    engine::Toggle& preferred = other.AddComponent<engine::Toggle>();
    move.OnValidate();
    EXPECT_EQ(move.toggle.Get(), &preferred);

    // Empties the world, so neither map is left to search. What Make returned, and the fixture's
    // toggle, a and b, must not be used from here on.
    engine::ResetEngine();
    engine::Toggle& own = Object("Own").AddComponent<engine::Toggle>();
    UIMoveDown& bare = Object("Mover").AddComponent<UIMoveDown>();
    bare.toggle = own;
    bare.OnValidate();
    EXPECT_EQ(bare.toggle.Get(), &own);
}

TEST_F(MoveDown, TooFewPositionsAreReportedAndTheToggleIsNotHeard) {
    UIMoveDown& move = Make();
    // Shortened after the wiring, because the counts are compared in the first frame.
    move.positions.resize(1);
    engine::LogCapture log;
    Frames(1);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries()[0].text.find("has 2 items in list but 1 positions"), std::string::npos)
        << log.entries()[0].text;
    // The widget gives up before it subscribes, so a later switch cannot reach for a position that
    // is not there.
    EXPECT_EQ(toggle->onValueChanged().listenerCount(), 0u);
}

// -- UIShowName --

TEST_F(HudTest, TheNameLabelShowsItsTargetsNameFromTheFirstFrameOnly) {
    engine::GameObject& guy = Object("Rival 3");
    engine::GameObject& label = Object("Name");
    UIShowName& show = label.AddComponent<UIShowName>();
    show.nameText = label.AddComponent<engine::Text>();
    show.target = &guy.transform();
    Frames(1);
    EXPECT_EQ(show.nameText->text(), "Rival 3");
    // The name is copied once, in the first frame, so a later rename must not reach the label.
    guy.name("Renamed");
    Frames(5);
    EXPECT_EQ(show.nameText->text(), "Rival 3");
}

// -- VideoHandCtr --

TEST_F(HudTest, TheDemonstrationHandFollowsThePointerAndPressesWithIt) {
    engine::GameObject& hud = Object("Hand");
    engine::GameObject& up = Object("Up", &hud);
    engine::GameObject& down = Object("Down", &hud);
    // The hands start at different depths, 5 and 0, so the checks below show that following the
    // pointer changes x and y and leaves each hand's own z.
    up.transform().position({0, 0, 5});
    VideoHandCtr& hand = hud.AddComponent<VideoHandCtr>();
    hand.handsUp = &up.transform();
    hand.handsDown = &down.transform();
    Frames(1);
    EXPECT_TRUE(up.activeSelf());
    EXPECT_FALSE(down.activeSelf());

    struct Step {
        const char* what;
        engine::Vector2 at;
        bool press, release;
        bool upShown;
    };
    // The order matters: "held and dragged" queues nothing and depends on the press in the step
    // before it. In the last step press and release fall into one frame, which must end with the
    // raised hand shown.
    const Step steps[] = {
        {"moved", {100, 200}, false, false, true},
        {"pressed", {110, 210}, true, false, false},
        {"held and dragged", {300, 50}, false, false, false},
        {"released", {310, 60}, false, true, true},
        {"tapped within one frame", {40, 40}, true, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The position is set apart from the queued events, since in the first and third steps the
        // pointer moves without any event.
        engine::Pointer::position(s.at);
        if (s.press) engine::Input::QueuePointerDown(s.at);
        if (s.release) engine::Input::QueuePointerUp(s.at);
        Frames(1);
        EXPECT_EQ(up.activeSelf(), s.upShown);
        EXPECT_EQ(down.activeSelf(), !s.upShown);
        EXPECT_EQ(up.transform().position(), Vector3(s.at.x, s.at.y, 5)) << "keeps its depth";
        // Both hands are moved, the hidden one too, so neither is in an old place when they change
        // over.
        EXPECT_EQ(down.transform().position(), Vector3(s.at.x, s.at.y, 0));
    }
}

// -- what each widget needs on its first frame --

TEST_F(HudTest, AWidgetMissingAReferenceReportsItsObjectAndTheFieldOnItsFirstFrame) {
    struct Case {
        const char* name;
        std::function<void(engine::GameObject&)> place;
        const char* message;
    };
    // Where a widget needs two references, the case sets the other one, so the message can be
    // about just the one left out.
    const Case cases[] = {
        {"name label without its text",
         [](engine::GameObject& o) { o.AddComponent<UIShowName>().target = &o.transform(); },
         "UIShowName \"Widget\" has no nameText"},
        {"name label without its target",
         [](engine::GameObject& o) {
             o.AddComponent<UIShowName>().nameText = o.AddComponent<engine::Text>();
         },
         "UIShowName \"Widget\" has no target"},
        {"hand without its pressing hand",
         [](engine::GameObject& o) { o.AddComponent<VideoHandCtr>().handsUp = &o.transform(); },
         "VideoHandCtr \"Widget\" has no handsDown"},
        {"move-aside without its toggle",
         [](engine::GameObject& o) { o.AddComponent<UIMoveDown>(); },
         "UIMoveDown \"Widget\" has no toggle"},
        {"move-aside with an unset item",
         [](engine::GameObject& o) {
             UIMoveDown& move = o.AddComponent<UIMoveDown>();
             move.toggle = o.AddComponent<engine::Toggle>();
             move.list = {nullptr};
             // One position for the one item lets the comparison of counts pass, so the check of
             // the items themselves is reached.
             move.positions = {{0, 0, 0}};
         },
         "UIMoveDown \"Widget\": list[0] is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a reset the widgets of earlier cases would still be in the world and could add
        // their own reports to the single one expected below.
        engine::ResetEngine();
        c.place(Object("Widget"));
        // Capturing begins after the widget is placed and just before the frame, so the report
        // counted is the one made in that frame.
        engine::LogCapture log;
        Frames(1);
        // Exactly one entry: the missing reference is reported once and brings no further errors
        // with it. This also guards the access to entries()[0].
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].text.find(c.message), std::string::npos)
            << log.entries()[0].text;
    }
}

}  // namespace
}  // namespace Korvel::hud_test
