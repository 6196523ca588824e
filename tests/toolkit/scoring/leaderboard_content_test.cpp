// The leaderboard as content authors it: the "Show" event its graphs hear, its fields and
// the row's read from files by name, and pictures as SpriteAsset files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/graph/graph.h"
#include "engine/graph/graph_machine.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/scene_variables.h"
#include "engine/ui/ui_types.h"
#include "leaderboard_fixture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/scoring/scoring_types.h"
#include "toolkit/scoring/sprite_asset.h"

namespace Korvel::scoring_test {
namespace {

using engine::graph::SceneVariables;
using engine::graph::Value;
using nlohmann::json;

// These tests run the leaderboard on content rather than on objects built in code: a JSON graph,
// JSON templates registered under asset names, and files under a temporary asset root. SetUp
// builds the fixture's scene, then registers the UI, graph and scoring types and empties the asset
// table, so each test supplies its own assets. Write switches the asset root on its first call,
// and TearDown switches it back if that happened.
class LeaderboardContent : public LeaderboardTest {
  protected:
    void SetUp() override {
        LeaderboardTest::SetUp();
        engine::RegisterUiTypes();
        engine::RegisterGraphTypes();
        RegisterScoringTypes();
        engine::Assets::Clear();
    }
    void TearDown() override {
        LeaderboardTest::TearDown();
        // The base tear-down resets the engine first, so the scene objects that point at these
        // assets are gone before the table is emptied.
        engine::Assets::Clear();
        // temp_ is set only if Write ran, so it also tells whether the root was changed. The root
        // is restored before reset() removes the directory it points to.
        if (temp_) engine::Assets::SetRoot(savedRoot_);
        temp_.reset();
    }

    // Files under a fresh asset root, for this test only.
    void Write(const std::string& file, const std::string& bytes) {
        // Only the first call saves the root. A second save would store the temporary path as the
        // one to restore.
        if (!temp_) {
            savedRoot_ = engine::Assets::Root();
            temp_.emplace();
            engine::Assets::SetRoot(temp_->path());
        }
        const std::filesystem::path path = temp_->path() / file;
        // Names such as "ui/pixel.png" need their folder made first, because an ofstream does not
        // create directories.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps image bytes that look like line ends from being translated. The
        // unnamed stream closes at the end of the statement, so the file is complete before a load
        // reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::optional<engine::test::TempDir> temp_;
    std::filesystem::path savedRoot_;
};

TEST_F(LeaderboardContent, SetUpAndEndShowSendShowToTheViewsOwnGraphs) {
    // The event's one argument is wired straight into the scene variable "shown", so the variable
    // tells both that the event arrived and which value it carried.
    const auto graph = engine::graph::Graph::FromJson(json::parse(R"({"type": "Graph", "nodes": [
        {"id": "on", "node": "CustomEvent", "settings": {"name": "Show", "argumentCount": 1}},
        {"id": "set", "node": "SetSceneVariable", "settings": {"name": "shown"}}],
      "flows": [["on.trigger", "set.enter"]], "values": [["on.arg0", "set.value"]]})"),
                                                      "show.json");
    view->gameObject().AddComponent<engine::graph::GraphMachine>().graph = graph.get();
    Frames(1);

    view->SetUp();
    // Starts as the opposite of the expected value, so the true below has to come from the graph.
    bool shown = false;
    ASSERT_TRUE(SceneVariables::Get("shown").TryGet(shown));
    EXPECT_TRUE(shown);

    view->EndShow();
    ASSERT_TRUE(SceneVariables::Get("shown").TryGet(shown));
    EXPECT_FALSE(shown);
}

// Strings in the JSON stand for different things by field: child names such as "Name" and "Rows",
// and asset names such as "ui/row".
TEST_F(LeaderboardContent, AViewAndItsRowAreAuthoredByFieldName) {
    auto normal = std::make_unique<SpriteAsset>();
    normal->sprite = spriteNormal;
    auto player = std::make_unique<SpriteAsset>();
    player->sprite = spritePlayer;
    // The names must match the row template's "spriteNormal" and "spritePlayer" fields. The assets
    // share the fixture's sprites, so the checks below can compare pointers.
    engine::Assets::Add("ui/row_normal", std::move(normal));
    engine::Assets::Add("ui/row_player", std::move(player));
    engine::Assets::Add("ui/row", engine::Template::FromJson(json::parse(R"({"template": {
        "name": "Row",
        "components": [{"type": "CanvasGroup", "alpha": 0},
                       {"type": "UIScoreItem", "playerName": "Name", "score": "Score",
                        "background": "Background", "crown": "Crown",
                        "spriteNormal": "ui/row_normal", "spritePlayer": "ui/row_player"}],
        "children": [{"name": "Name", "components": [{"type": "Text"}]},
                     {"name": "Score", "components": [{"type": "Text"}]},
                     {"name": "Background", "components": [{"type": "Image"}]},
                     {"name": "Crown", "components": [{"type": "Image"}]}]}})")));
    const auto board = engine::Template::FromJson(json::parse(R"({"template": {
        "name": "Board",
        "components": [{"type": "UIScoreListView", "parentTrans": "Rows", "oneItem": "ui/row",
                        "showCount": 1, "distance": 1.5}],
        "children": [{"name": "Rows"}]}})"));
    // The fixture's view goes first, so that the authored one is the only view making rows. The
    // frame lets the destruction take effect.
    world.Destroy(view->gameObject());
    Frames(1);
    // The fixture's pointer is moved to the new view because Row() looks guys up in
    // view->playerList.
    view = engine::Instantiate(*board).GetComponent<UIScoreListView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->showCount, 1);
    EXPECT_EQ(view->distance, 1.5f);
    // The view hears the registry from its first frame on, so it needs one before anybody joins.
    Frames(1);

    engine::Transform& a = Join("A");
    engine::Transform& p = Join("Player", true);
    // With showCount 1, A's 2 points take the single leader place 0. The player, at 0 points, is
    // still shown just below at place 1, so its height is 1 * -1.5.
    registry->AddScore(a, 2);
    Settle();

    const UIScoreItem& top = Row(a);
    const UIScoreItem& mine = Row(p);
    EXPECT_EQ(top.transform().parent(), view->transform().Find("Rows"));
    EXPECT_EQ(top.background->sprite(), spriteNormal);
    EXPECT_EQ(mine.background->sprite(), spritePlayer);
    EXPECT_EQ(top.playerName->text(), "A");
    EXPECT_EQ(mine.myIndex, 1);
    EXPECT_FLOAT_EQ(Height(mine), -1.5f);
    EXPECT_EQ(Alpha(mine), 1);
    // Of finds the asset that owns a sprite. The addresses match only if it is the same loaded
    // object, not an equal copy.
    EXPECT_EQ(SpriteAsset::Of(spritePlayer.get()), &engine::Assets::Load("ui/row_player"));
}

TEST_F(LeaderboardContent, ASpriteAssetDecodesItsImageOrIsRefusedNamingTheField) {
    // The smallest PNG: one opaque white pixel.
    const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0x0F, 0x04, 0x00, 0x09, 0xFB, 0x03, 0xFD, 0xFB, 0x5E, 0x6B, 0x2B,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the array contains zero bytes, where a plain C string would
    // end.
    Write("ui/pixel.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    Write("ui/pixel.json", R"({"type": "SpriteAsset", "image": "ui/pixel.png"})");
    // No file is written for this image, so the asset itself is found and its field is what fails.
    Write("ui/missing.json", R"({"type": "SpriteAsset", "image": "ui/none.png"})");

    auto& pixel = engine::Assets::Load<SpriteAsset>("ui/pixel");
    ASSERT_NE(pixel.sprite, nullptr);
    // The sprite takes the bare name, without folder or extension.
    EXPECT_EQ(pixel.sprite->name, "pixel");
    EXPECT_EQ(pixel.sprite->texture->width(), 1);

    try {
        engine::Assets::Load("ui/missing");
        // Without this line, a load that wrongly succeeds would skip the catch block and let the
        // test pass.
        FAIL() << "a missing image was accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.field(), "image");
    }
}

}  // namespace
}  // namespace Korvel::scoring_test
