#include "game/match/player_controller.h"

#include <functional>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "game/guys/player_body.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/scoring/score_manager.h"

namespace {

// The on-screen countdown of the player's rebirth, calling `done` when it reaches zero.
void ShowDeadCount(float seconds, std::function<void()> done) {
    Korvel::CommonKorvel::Invoke(seconds, std::move(done));
}

// The birth place recorded for a spawned root: the root stands where it was spawned.
engine::Transform* BornPlaceOf(engine::Transform& root) { return &root; }

}  // namespace

void PlayerController::Fields(engine::FieldVisitor& v) { v("rebornTime", rebornTime); }

void PlayerController::GameBuild(bool /*editor*/, engine::Vector3 /*position*/) {
    Players = std::vector<engine::Ref<PlayerBody>>();
}

void PlayerController::PlayerDead(PlayerBody& who) {
    std::erase(Players, engine::Ref<PlayerBody>(&who));
    const engine::Ref<PlayerBody> guy(&who);
    // Only the component is captured: by the time the delay is over the scene may be gone.
    auto rebirth = [guy] {
        if (PlayerBody* g = guy.Get()) PlayerController::Instance().EndDead(*g);
    };
    if (who.NPC) {
        Korvel::CommonKorvel::Invoke(rebornTime, rebirth);
        return;
    }
    ShowDeadCount(rebornTime, rebirth);
    FollowFirst();
}

void PlayerController::FollowFirst() {
    Korvel::ScoreManager& scores = Korvel::ScoreManager::Instance();
    std::vector<Korvel::PlayerScoreRow> top = scores.TopList();
    if (top.empty()) return;
    Korvel::PlayerScoreRow row = top.front();
    PlayerBody* player = Player.Get();
    if (player && row->player.Get() == &player->transform()) {
        top = scores.TopList();
        // The player only dies when delivered by another guy, who has a row; a lone
        // player (a test, a bare scene) keeps the camera on itself.
        if (top.size() < 2) return;
        row = top[1];
    }
    Korvel::CameraManager::Instance().Temporary(row->player.Get());
}

void PlayerController::EndDead(PlayerBody& who) {
    if (!GuyGameRunning()) return;
    engine::Transform* root = who.transform().parent();
    engine::Transform* bornPlace = root ? BornPlaceOf(*root) : nullptr;
    // A guy outside a spawned root has no birth place: it comes back where it is.
    who.Reborn(bornPlace ? *bornPlace : who.transform());
    Players.emplace_back(&who);
    Korvel::ScoreManager::Instance().IsStopScore(engine::Ref<engine::Transform>(&who.transform()),
                                                 false);
    if (!who.NPC) Korvel::CameraManager::Instance().Temporary(nullptr);
}

void RegisterRosterTypes() {
    engine::TypeRegistry::RegisterComponent<PlayerController>("PlayerController");
}
