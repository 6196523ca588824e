// The window's screens: which page is on screen as the pages' graphs leave their groups,
// the only one that takes the pointer, and the page whose button a submit key presses.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/registration.h"
#include "app/window/screens.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/selectable.h"

namespace {

// The index ties everything together: page i has groups[i] and alpha[i] of a case, and its
// button's click records this same name.
constexpr std::array<const char*, 3> kPages = {"StartPage", "HUD", "ResultPage"};

class ScreensShownPageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app::RegisterAllTypes(); }
    void SetUp() override {
        engine::ResetEngine();
        engine::World& w = engine::World::Get();
        engine::Transform& ui = w.CreateObject("UIMapNew").transform();
        for (size_t i = 0; i < kPages.size(); ++i) {
            engine::GameObject& page = w.CreateObject(kPages[i], &ui);
            groups[i] = &page.AddComponent<engine::CanvasGroup>();
            engine::Button& button =
                w.CreateObject("Button", &page.transform()).AddComponent<engine::Button>();
            // Captures i by value, since the click comes long after the loop has ended.
            button.onClick().AddListener([this, i] { pressed.push_back(kPages[i]); });
        }
        // The world is handed a pointer to a member of the fixture, so TearDown has to take the
        // system out before the fixture goes.
        w.AddSystem(&screens);
    }
    void TearDown() override {
        engine::World::Get().RemoveSystem(&screens);
        engine::ResetEngine();
    }

    static void Frame() { engine::World::Get().Frame(1 / 60.f); }

    app::Screens screens;
    // Borrowed from the pages' objects in the world, so not to be used after a reset of the
    // engine.
    std::array<engine::CanvasGroup*, 3> groups{};
    std::vector<std::string> pressed;
};

TEST_F(ScreensShownPageTest, TheMostOpaqueActivePageAtLeastHalfInTakesThePointerAndTheKeys) {
    struct Case {
        const char* what;
        std::array<float, 3> alpha;
        const char* inactive;  // a page switched off, or none
        const char* shown;     // none: no page takes anything
    };
    // With {0.6, 1, 0} and the HUD switched off, the HUD's 1 doesn't count and the start page wins
    // with 0.6; with {0.3, 0.2, 0.4} the highest is still under 0.5, so no page is shown.
    const Case cases[] = {
        {"the start page alone", {1, 0, 0}, nullptr, "StartPage"},
        {"the HUD fading in past the start page", {0.4f, 0.6f, 0}, nullptr, "HUD"},
        {"the start page still ahead of the HUD", {0.7f, 0.3f, 0}, nullptr, "StartPage"},
        {"the result page in, the HUD on its way out", {0, 0.45f, 1}, nullptr, "ResultPage"},
        {"every page under half", {0.3f, 0.2f, 0.4f}, nullptr, nullptr},
        {"an opaque page switched off", {0.6f, 1, 0}, "HUD", "StartPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed.clear();
        // All cases share one world, so each sets every page's alpha and active state, which also
        // switches back on a page an earlier case turned off.
        for (size_t i = 0; i < kPages.size(); ++i) {
            groups[i]->alpha(c.alpha[i]);
            groups[i]->gameObject().SetActive(!c.inactive || std::string(c.inactive) != kPages[i]);
        }
        engine::Input::QueueKeyDown(engine::KeyCode::Return);
        Frame();
        // Let go on a frame of its own, so that the next case's key down is a fresh press.
        engine::Input::QueueKeyUp(engine::KeyCode::Return);
        Frame();

        for (size_t i = 0; i < kPages.size(); ++i) {
            const bool on = c.shown && std::string(c.shown) == kPages[i];
            EXPECT_EQ(groups[i]->interactable, on) << kPages[i];
            EXPECT_EQ(groups[i]->blocksRaycasts, on) << kPages[i];
            // Screens leaves the fading to the graphs.
            EXPECT_EQ(groups[i]->alpha(), c.alpha[i]) << kPages[i];
        }
        // Compares the whole list: the shown page's button is pressed exactly once over both
        // frames, and no other page's is.
        EXPECT_EQ(pressed,
                  c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    }
}

TEST_F(ScreensShownPageTest, AnAutopilotsRunPressesNothing) {
    screens.keysPress = false;
    // The start page keeps its group's initial alpha and is the one left to show.
    groups[1]->alpha(0);
    groups[2]->alpha(0);
    engine::Input::QueueKeyDown(engine::KeyCode::Space);
    Frame();
    EXPECT_TRUE(pressed.empty());
    // Also shows that a page was there to take the key, so the empty list comes from keysPress
    // being off.
    EXPECT_TRUE(groups[0]->interactable) << "the pointer still reaches the page on screen";
}

}  // namespace
