#pragma once
// A leaderboard scene: the registry, the object pool, a "Rows" parent and the view, whose
// row template ("ScoreRow") starts transparent at a place of its own, with a name, a score,
// a background, a crown and a picture for each kind of row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/asset.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "scoring_fixture.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/scoring/ui_score_item.h"
#include "toolkit/scoring/ui_score_list_view.h"

namespace Korvel::scoring_test {

// Where a row that was never placed sits: the template's own local place.
inline const engine::Vector3 kTemplatePlace{3, 7, 0};

class LeaderboardTest : public ScoringTest {
  protected:
    void SetUp() override {
        ScoringTest::SetUp();
        world.CreateObject("DictPool").AddComponent<DictPool>();
        rows = &world.CreateObject("Rows").transform();
        view = &world.CreateObject("UIScoreListView").AddComponent<UIScoreListView>();
        view->parentTrans = rows;
        view->oneItem = rowTemplate.get();
        Frames(1);  // the view hears the registry from its first frame on
    }

    engine::Transform& JoinWithScore(const std::string& name, int32_t score,
                                     bool protagonist = false) {
        engine::Transform& guy = Join(name, protagonist);
        if (score != 0) registry->AddScore(guy, score);
        return guy;
    }
    // Past every glide and fade (0.25 s).
    void Settle() { Frames(30); }

    UIScoreItem& Row(engine::Transform& guy) const {
        const auto entry = ScoreManagerEx::Find(view->playerList, guy);
        EXPECT_TRUE(entry.has_value()) << guy.name() << " has no row";
        return *entry->ui;
    }
    static float Height(const UIScoreItem& row) { return row.transform().localPosition().y; }
    static float Alpha(const UIScoreItem& row) {
        return row.gameObject().GetComponent<engine::CanvasGroup>()->alpha();
    }
    static bool Crowned(const UIScoreItem& row) { return row.crown->enabled(); }

    std::shared_ptr<engine::Sprite> spriteNormal = std::make_shared<engine::Sprite>();
    std::shared_ptr<engine::Sprite> spritePlayer = std::make_shared<engine::Sprite>();
    std::unique_ptr<engine::Template> rowTemplate = engine::Template::FromBuilder(
        "ScoreRow", [this](engine::Transform* parent) -> engine::GameObject& {
            engine::World& w = engine::World::Get();
            engine::GameObject& row = w.CreateObject("ScoreRow", parent);
            row.transform().localPosition(kTemplatePlace);
            row.AddComponent<engine::CanvasGroup>().alpha(0);
            auto& item = row.AddComponent<UIScoreItem>();
            item.playerName = w.CreateObject("Name", &row.transform()).AddComponent<engine::Text>();
            item.score = w.CreateObject("Score", &row.transform()).AddComponent<engine::Text>();
            item.background =
                w.CreateObject("Background", &row.transform()).AddComponent<engine::Image>();
            item.crown = w.CreateObject("Crown", &row.transform()).AddComponent<engine::Image>();
            item.spriteNormal = spriteNormal;
            item.spritePlayer = spritePlayer;
            return row;
        });
    engine::Transform* rows = nullptr;
    UIScoreListView* view = nullptr;
};

}  // namespace Korvel::scoring_test
