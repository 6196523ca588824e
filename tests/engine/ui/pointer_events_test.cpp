// What the pointer does to the elements under it: the raycast of a canvas and the event
// system's enter, exit, down, up and click, driven through Input as a window's events are.

#include "engine/ui/pointer_events.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

namespace engine::ui_test {
namespace {

// Writes "<object> <event>" for every pointer event it hears.
struct Spy : Component,
             PointerEnterHandler,
             PointerExitHandler,
             PointerDownHandler,
             PointerUpHandler,
             PointerClickHandler {
    // Not owned, and it must be set before the first event arrives, because Say uses it without a
    // check. Several spies write to the same list, so their events stay in one order.
    std::vector<std::string>* log = nullptr;
    void Say(const char* what) { log->push_back(gameObject().name() + " " + what); }
    void OnPointerEnter(const PointerEventData&) override { Say("enter"); }
    void OnPointerExit(const PointerEventData&) override { Say("exit"); }
    void OnPointerDown(const PointerEventData&) override { Say("down"); }
    void OnPointerUp(const PointerEventData&) override { Say("up"); }
    void OnPointerClick(const PointerEventData&) override { Say("click"); }
};

enum class Act { Move, Down, Up };
// One pointer event at a window position, with y growing upwards. Positions are absolute, so a
// press needs no move before it.
struct Step {
    Act act;
    Vector2 at;
    bool frame = true;  // a frame after it; false: the next step comes in the same frame
};

// At 1280 x 720: the button spans (540, 310)-(740, 410); its icon (an image without
// handlers) sits at its left end; a cover lies over its right half.
constexpr Vector2 kOn{600, 360}, kIcon{560, 360}, kOff{100, 100}, kCovered{720, 360};

class PointerEvents : public UiTest {
  protected:
    // The base fixture is set up first, since the elements are built on what it provides. The
    // cover's left edge lies 50 units right of the centre, so it spans x 690 to 790 and kCovered
    // at 720 is over both the cover and the button. The closing Frames lays everything out, as
    // hits are tested against the last layout.
    void SetUp() override {
        UiTest::SetUp();
        button = &Panel("Button", {.size = {200, 100}});
        Spy& spy = button->gameObject().AddComponent<Spy>();
        spy.log = &log;
        Panel("Icon", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {40, 40}, {10, 0}}, &button->transform());
        RectTransform& cover =
            Element("Cover", {.pivot = {0, 0.5f}, .size = {100, 100}, .position = {50, 0}});
        cover.gameObject().AddComponent<Image>();
        coverGroup = &cover.gameObject().AddComponent<CanvasGroup>();
        cover.gameObject().AddComponent<Spy>().log = &log;
        Frames();
    }
    // Events are only queued here and take effect when a frame runs. A step with frame set to
    // false leaves its event in the queue, so it is handled together with the next one.
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (s.act == Act::Move) Input::QueuePointerMove(s.at);
            if (s.act == Act::Down) Input::QueuePointerDown(s.at);
            if (s.act == Act::Up) Input::QueuePointerUp(s.at);
            if (s.frame) Frames();
        }
    }

    Image* button = nullptr;
    // Lets a test switch the cover off or make it transparent to the pointer.
    CanvasGroup* coverGroup = nullptr;
    std::vector<std::string> log;
};

// A row of pointer steps and the exact list of events the spies must write for it, in order.
struct Script {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> heard;
};

TEST_F(PointerEvents, TheElementUnderThePointerHearsEachEventInOrder) {
    // Enter and exit follow the element under the pointer, while up goes to the element that took
    // the press, wherever the pointer is by then. A click needs the press and the release on the
    // same handler. That is why dragging off gives exit and then up without a click, and why a
    // press that began beside the button gives no up at all.
    const Script scripts[] = {
        {"a click, then the pointer leaves",
         {{Act::Move, kOn}, {Act::Down, kOn}, {Act::Up, kOn}, {Act::Move, kOff}},
         {"Button enter", "Button down", "Button up", "Button click", "Button exit"}},
        {"dragged off and let go elsewhere: no click",
         {{Act::Move, kOn}, {Act::Down, kOn}, {Act::Move, kOff}, {Act::Up, kOff}},
         {"Button enter", "Button down", "Button exit", "Button up"}},
        {"pressed beside it and let go on it: nothing but the pointer over it",
         {{Act::Move, kOff}, {Act::Down, kOff}, {Act::Move, kOn}, {Act::Up, kOn}},
         {"Button enter"}},
        {"a press and its release within one frame",
         {{Act::Move, kOn}, {Act::Down, kOn, false}, {Act::Up, kOn}},
         {"Button enter", "Button down", "Button up", "Button click"}},
        {"on its icon, which has no handlers: the button hears it",
         {{Act::Move, kIcon}, {Act::Down, kIcon}, {Act::Up, kIcon}},
         {"Button enter", "Button down", "Button up", "Button click"}},
        {"dragged from the button onto its icon, still the button's: a click",
         {{Act::Move, kOn}, {Act::Down, kOn}, {Act::Move, kIcon}, {Act::Up, kIcon}},
         {"Button enter", "Button down", "Button up", "Button click"}},
    };
    // With the cover inactive, only the button's spy can write to the log.
    coverGroup->gameObject().SetActive(false);
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        log.clear();
        Play(s.steps);
        EXPECT_EQ(log, s.heard);
        // Without this move the pointer would still be over the button when the next script
        // starts, and its "Button enter" would be missing. The exit this may write is removed by
        // the clear at the top of the loop.
        Play({{Act::Move, kOff}});  // away, for the next script
    }
}

TEST_F(PointerEvents, AGroupThatDoesNotBlockRaycastsLetsThePointerThrough) {
    Play({{Act::Move, kCovered}, {Act::Down, kCovered}, {Act::Up, kCovered}});
    EXPECT_EQ(log,
              (std::vector<std::string>{"Cover enter", "Cover down", "Cover up", "Cover click"}));
    log.clear();
    // The pointer still rests on the cover at this point. The cover therefore hears its exit when
    // the pointer moves off, though it no longer blocks, and on the way back the button behind it
    // gets the events.
    coverGroup->blocksRaycasts = false;
    Play({{Act::Move, kOff}, {Act::Move, kCovered}, {Act::Down, kCovered}, {Act::Up, kCovered}});
    EXPECT_EQ(log, (std::vector<std::string>{"Cover exit", "Button enter", "Button down",
                                             "Button up", "Button click"}));
}

TEST_F(PointerEvents, WhatAMaskClipsTakesNoHits) {
    // The mask covers x 190 to 290 and y 310 to 410. Inside spans y 360 to 400 and is fully
    // visible; Outside spans 260 to 300, wholly below the mask's lower edge.
    RectTransform& list = Element("List", {.size = {100, 100}, .position = {-400, 0}});
    list.gameObject().AddComponent<RectMask>();
    Panel("Inside", {.size = {100, 40}, .position = {0, 20}}, &list.transform());
    Panel("Outside", {.size = {100, 40}, .position = {0, -80}}, &list.transform());
    Frames();
    std::vector<RaycastResult> hits;
    PointerEventData at(EventSystem::current());
    at.position = {240, 380};
    EventSystem::current()->RaycastAll(at, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->name(), "Inside");
    at.position = {240, 280};  // inside Outside's rectangle, outside the mask
    // The vector still holds the hit from the first call, so finding it empty also shows that
    // RaycastAll replaces the contents and does not append.
    EventSystem::current()->RaycastAll(at, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(PointerEvents, TheTopmostElementComesFirstAndOnlyRaycastTargetsCount) {
    // The label is made last and lies over the same point, so it would be a third hit if its
    // raycastTarget were left on.
    Text& label = Element("Label", {.size = {200, 100}}).gameObject().AddComponent<Text>();
    label.raycastTarget = false;
    Frames();
    std::vector<RaycastResult> hits;
    PointerEventData at(EventSystem::current());
    at.position = kCovered;
    EventSystem::current()->RaycastAll(at, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name(), "Cover");
    EXPECT_EQ(hits[1].gameObject->name(), "Button");
    // A greater depth means nearer to the viewer, and the results are sorted with the greatest
    // first.
    EXPECT_GT(hits[0].depth, hits[1].depth);
}

TEST_F(PointerEvents, AButtonClicksOnlyWhenInteractableAndAToggleFlips) {
    coverGroup->gameObject().SetActive(false);
    Button& b = button->gameObject().AddComponent<Button>();
    int clicks = 0;
    // Counts clicks from the pointer and from Press alike, since both end in the same onClick.
    b.onClick().AddListener([&] { ++clicks; });
    RectTransform& box = Element("Toggle", {.size = {60, 60}, .position = {-400, -200}});
    box.gameObject().AddComponent<Image>();
    Toggle& toggle = box.gameObject().AddComponent<Toggle>();
    std::vector<bool> heard;
    toggle.onValueChanged().AddListener([&](bool on) { heard.push_back(on); });
    Frames();
    const Vector2 onToggle{240, 160};

    // No moves are queued: the positions of the presses alone decide which element is hit. The
    // toggle reports false at its first click, so it starts out switched on.
    Play({{Act::Down, kOn}, {Act::Up, kOn}, {Act::Down, onToggle}, {Act::Up, onToggle}});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(heard, (std::vector<bool>{false}));

    // A group above that is not interactable switches both off, clicks and key presses.
    CanvasGroup& group = canvas->gameObject().AddComponent<CanvasGroup>();
    group.interactable = false;
    Play({{Act::Down, kOn}, {Act::Up, kOn}, {Act::Down, onToggle}, {Act::Up, onToggle}});
    // Press reports whether the click was carried out. Under a group that is not interactable it
    // returns false and calls no listener, so the count stays at 1.
    EXPECT_FALSE(b.Press());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    group.interactable = true;
    // The button itself was never changed, so turning the group back on is enough to make it work
    // again.
    EXPECT_TRUE(b.Press());
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerEvents, AClickSendsTheCustomEventsTheContentListsThenTheListeners) {
    // The node types are registered before the JSON that names them is parsed.
    RegisterGraphTypes();
    // A graph of two nodes: the custom event "Start" triggers a log message. That message is the
    // visible sign that the page received the event.
    const std::unique_ptr<graph::Graph> g = graph::Graph::FromJson(nlohmann::json::parse(R"({
        "type": "Graph",
        "nodes": [{"id": "on", "node": "CustomEvent", "settings": {"name": "Start"}},
                  {"id": "say", "node": "Log", "inputs": {"message": "the page started"}}],
        "flows": [["on.trigger", "say.enter"]]})"));
    GameObject& page = World::Get().CreateObject("Page");
    page.AddComponent<graph::GraphMachine>().graph = g.get();
    coverGroup->gameObject().SetActive(false);
    Button& b = button->gameObject().AddComponent<Button>();
    // A call whose target is gone is passed over; the others still run.
    b.onClick().calls.push_back({Ref<GameObject>(), "Start"});
    b.onClick().calls.push_back({Ref<GameObject>(&page), "Start"});
    LogCapture captured;
    std::vector<std::string> order;
    // The check happens inside the listener, at the moment it runs. The message can be in the log
    // by then only if the page's graph has already handled the event, so the text pushed here
    // records the order.
    b.onClick().AddListener([&] {
        order.push_back(captured.Contains("the page started") ? "listener after the page"
                                                              : "listener first");
    });
    Frames();  // the graph starts
    Play({{Act::Down, kOn}, {Act::Up, kOn}});
    EXPECT_TRUE(captured.Contains("the page started"));
    EXPECT_EQ(order, (std::vector<std::string>{"listener after the page"}));
}

TEST_F(PointerEvents, ThePressedLookFollowsThePointer) {
    coverGroup->gameObject().SetActive(false);
    Button& b = button->gameObject().AddComponent<Button>();
    // Without a fade the tint takes its new colour at once; otherwise the frames played here might
    // catch it halfway.
    b.fadeDuration = 0;
    Frames();
    EXPECT_EQ(button->tint(), b.normalColor);
    Play({{Act::Move, kOn}});
    EXPECT_EQ(button->tint(), b.highlightedColor);
    Play({{Act::Down, kOn}});
    EXPECT_EQ(button->tint(), b.pressedColor);
    // The press is still held, yet the button goes back to its normal look once the pointer is off
    // it.
    Play({{Act::Move, kOff}});
    EXPECT_EQ(button->tint(), b.normalColor);
    // Set with the press never released, so the disabled look has to win over whatever state the
    // pointer left behind.
    b.interactable = false;
    Frames();
    EXPECT_EQ(button->tint(), b.disabledColor);
}

// A volume bar at 1280 x 720: the slider spans x 440-840 (y 140-180), its fill's parent, the
// bar proper, 460-820 inside it.
struct SliderScript {
    const char* what;
    SliderDirection direction;
    std::vector<Step> steps;
    float value;  // after the steps, starting from 0.2
    // Counts real changes only: a release where the value already stands adds nothing.
    int changes;  // the listeners' calls
};

TEST_F(PointerEvents, ASliderTakesThePressesPlaceAndFollowsItsDragUntilTheRelease) {
    coverGroup->gameObject().SetActive(false);
    RectTransform& bar = Element("Volume", {.size = {400, 40}, .position = {0, -200}});
    bar.gameObject().AddComponent<Image>();
    Slider& slider = bar.gameObject().AddComponent<Slider>();
    // Stretched over the bar with 40 units taken off its width, 20 at each end. Presses are
    // measured against this inner area, while the whole bar takes the hits, so x = 450 is a valid
    // press that gives 0.
    RectTransform& area =
        Element("Area", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, 0}}, &bar.transform());
    slider.fillRect = &Element("Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}}, &area.transform());
    int changes = 0;
    slider.onValueChanged().AddListener([&](float) { ++changes; });
    Frames();  // laid out: a press hits what the last layout drew
    const auto at = [](float x) { return Vector2{x, 160}; };
    // In the long drag the values are 0.5, 0.75, 1 and 0.25, four changes. The third point is far
    // outside the bar, and the slider still follows it and stops at 1. The last move comes after
    // the release and is ignored. From right to left the share is turned round, so x = 550 gives 1
    // - 0.25 = 0.75.
    const SliderScript scripts[] = {
        {"a press at the bar's start",
         SliderDirection::LeftToRight,
         {{Act::Down, at(460)}, {Act::Up, at(460)}},
         0,
         1},
        {"a press at its middle, on the slider's own edge, at its end",
         SliderDirection::LeftToRight,
         {{Act::Down, at(640)},
          {Act::Up, at(640)},
          {Act::Down, at(450)},
          {Act::Up, at(450)},
          {Act::Down, at(820)},
          {Act::Up, at(820)}},
         1,
         3},
        {"dragged along, past the end, back, let go: it stays where it was let go",
         SliderDirection::LeftToRight,
         {{Act::Down, at(640)},
          {Act::Move, at(730)},
          {Act::Move, {1100, 600}},
          {Act::Move, at(550)},
          {Act::Up, at(550)},
          {Act::Move, at(800)}},
         0.25f,
         4},
        {"pressed beside it and moved onto it: nothing",
         SliderDirection::LeftToRight,
         {{Act::Down, at(300)}, {Act::Move, at(640)}, {Act::Up, at(640)}},
         0.2f,
         0},
        {"right to left",
         SliderDirection::RightToLeft,
         {{Act::Down, at(550)}, {Act::Up, at(550)}},
         0.75f,
         1},
    };
    for (const SliderScript& s : scripts) {
        SCOPED_TRACE(s.what);
        slider.direction = s.direction;
        // Starts each script from the same value without calling the listeners, and 0.2 differs
        // from each value the scripts set, so the first press always counts as a change.
        slider.SetValueWithoutNotify(0.2f);
        changes = 0;
        Play(s.steps);
        EXPECT_NEAR(slider.value(), s.value, 1e-4f);
        EXPECT_EQ(changes, s.changes);
        Play({{Act::Move, kOff}});
    }

    // The fill shows it; a group that is not interactable keeps the pointer from it.
    slider.direction = SliderDirection::LeftToRight;
    Play({{Act::Down, at(730)}, {Act::Up, at(730)}});
    // The fill shows the value through its anchors: from left to right its right anchor stands at
    // the share of the bar that is filled.
    EXPECT_FLOAT_EQ(slider.fillRect->anchorMax.x, 0.75f);
    bar.gameObject().AddComponent<CanvasGroup>().interactable = false;
    // This press and drag would set the value to 0 and then to about 0.11. It stays at 0.75
    // because the group on the bar itself is not interactable.
    Play({{Act::Down, at(460)}, {Act::Move, at(500)}, {Act::Up, at(500)}});
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
}

}  // namespace
}  // namespace engine::ui_test
