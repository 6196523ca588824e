// The names over the guys in a window: one world-space label on each guy, reading the
// name the guy plays under.

#include "app/window/name_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/window_run.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/guys/player_body.h"
#include "tests/app/window_fixture.h"

namespace {

using namespace window_test;

struct SeenGuy {
    bool npc = false;
    std::string name;         // the guy's object name
    int labels = 0;           // children named as a label
    bool worldSpace = false;  // the label's canvas
    std::string text;         // what the label reads
    bool takesPointer = true;
    int lines = 0;      // of the name as laid out in its rectangle
    bool fits = false;  // no wider than the rectangle
};

class NameLabelsTest : public WindowTest {};

TEST_F(NameLabelsTest, EachGuyOfAnAutoplayedRunWearsOneWorldSpaceLabelReadingItsName) {
    app::WindowRunOptions o = Autoplay(7);
    o.matchSeconds = 3;
    // A second in, and again near the end: a label is made once, never again.
    std::vector<int> at = {60, 150};
    std::vector<std::vector<SeenGuy>> looks;
    o.onFrame = [&](int frame) {
        if (frame != at[0] && frame != at[1]) return true;
        std::vector<SeenGuy> now;
        for (PlayerBody* guy : engine::World::Get().FindObjectsByType<PlayerBody>(false)) {
            SeenGuy g;
            g.npc = guy->NPC;
            g.name = guy->gameObject().name();
            engine::Transform& root = guy->transform();
            for (int i = 0; i < root.childCount(); ++i) {
                engine::Transform& child = root.GetChild(i);
                if (child.gameObject().name() != app::kNameLabel) continue;
                ++g.labels;
                const auto* canvas = child.gameObject().GetComponent<engine::Canvas>();
                g.worldSpace = canvas && canvas->renderMode == engine::RenderMode::WorldSpace;
                g.takesPointer = false;
                for (engine::Graphic* graphic :
                     child.gameObject().GetComponentsInChildren<engine::Graphic>(true))
                    g.takesPointer = g.takesPointer || graphic->raycastTarget;
                if (auto* text = child.gameObject().GetComponentInChildren<engine::Text>(true)) {
                    g.text = text->text();
                    // The name has no rectangle of its own: it fills the label's.
                    const auto* box = text->gameObject().GetComponent<engine::RectTransform>();
                    if (!box) box = child.gameObject().GetComponent<engine::RectTransform>();
                    const engine::Rect rect = box ? box->rect() : engine::Rect{};
                    const engine::TextLayout& laid = text->Layout(rect);
                    g.lines = laid.lines;
                    g.fits = laid.extent.x <= rect.width + 1e-3f && rect.width > 0;
                }
            }
            now.push_back(g);
        }
        looks.push_back(now);
        return true;
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;
    ASSERT_EQ(looks.size(), 2u);
    for (const std::vector<SeenGuy>& look : looks) {
        ASSERT_GT(look.size(), 1u) << "the player and rivals";
        int players = 0;
        for (const SeenGuy& g : look) {
            SCOPED_TRACE(g.name);
            players += g.npc ? 0 : 1;
            EXPECT_EQ(g.labels, 1);
            EXPECT_TRUE(g.worldSpace);
            EXPECT_FALSE(g.takesPointer) << "a label never takes the pointer";
            EXPECT_EQ(g.text, g.npc ? g.name : std::string("You"));
            EXPECT_FALSE(g.text.empty());
            // A long nickname is set smaller, never broken over two lines.
            EXPECT_EQ(g.lines, 1) << g.text;
            EXPECT_TRUE(g.fits) << g.text;
        }
        EXPECT_EQ(players, 1);
    }
}

}  // namespace
