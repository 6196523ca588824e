#include "game/match/player_controller.h"

#include <algorithm>
#include <functional>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "game/guys/player_body.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/scoring/score_manager.h"

namespace {

// FollowFirst's ranking, kept from death to death so that it stops allocating, and emptied
// after each use so that the rows are not held on to.
std::vector<Korvel::PlayerScoreRow> ranking;

}  // namespace

void PlayerController::Fields(engine::FieldVisitor& v) {
    v("rebornTime", rebornTime, engine::Range::Above(0));
}

void PlayerController::GameBuild(bool /*editor*/, engine::Vector3 /*position*/) {
    Players = std::vector<engine::Ref<PlayerBody>>();
}

void PlayerController::PlayerDead(PlayerBody& who) {
    std::erase(Players, engine::Ref<PlayerBody>(&who));
    // The guy the camera watches while the player is dead goes up and out of the arena
    // now: the camera moves on rather than glide to the empty point it leaves.
    if (who.NPC && Korvel::CameraManager::Instance().Temporary() == &who.transform()) FollowFirst();
    const engine::Ref<PlayerBody> guy(&who);
    // Only the component is captured: by the time the delay is over the scene may be gone.
    auto rebirth = [guy] {
        if (PlayerBody* g = guy.Get()) PlayerController::Instance().EndDead(*g);
    };
    if (who.NPC) {
        // Tied to the guy, so that a level rebuilt in place can call it off (Rejoin).
        Korvel::CommonKorvel::Invoke(rebornTime, rebirth).SetTarget(who.handleId());
        return;
    }
    GameManager::Instance().ShowDeadCount(rebornTime, rebirth);
    FollowFirst();
}

void PlayerController::FollowFirst() {
    Korvel::ScoreManager::Instance().TopList(ranking);
    struct Empty {
        std::vector<Korvel::PlayerScoreRow>& list;
        ~Empty() { list.clear(); }
    } empty{ranking};
    if (ranking.empty()) return;
    PlayerBody* player = Player.Get();
    const engine::Transform* playerT = player ? &player->transform() : nullptr;
    // The best placed guy but the player, passing over the dead: one delivered too is on
    // its way out of the arena, and then waits, switched off, high above its birth place.
    for (const Korvel::PlayerScoreRow& row : ranking) {
        if (row->player.Get() == playerT || row->dead || !row->player) continue;
        Korvel::CameraManager::Instance().Temporary(row->player.Get());
        return;
    }
    // Everybody else is dead as well: the camera waits where the player will come back. A
    // lone player (a test, a bare scene) keeps it on itself.
    if (ranking.size() < 2 || !player) return;
    engine::Transform* root = player->transform().parent();
    engine::Transform* bornPlace =
        root && LevelController::instance ? LevelController::instance->GetBornPlace(root) : nullptr;
    Korvel::CameraManager::Instance().Temporary(bornPlace ? bornPlace : root);
}

void PlayerController::ResetRankingRoom() {
    std::vector<Korvel::PlayerScoreRow>().swap(ranking);
}

void PlayerController::ReserveRankingRoom(size_t guys) {
    ranking.reserve(guys);
}

void PlayerController::EndDead(PlayerBody& who) {
    if (!GameManager::Instance().GameType()) return;
    // The guy sits on a direct child of the spawned root, for which the place was recorded.
    engine::Transform* root = who.transform().parent();
    engine::Transform* bornPlace = LevelController::Instance().GetBornPlace(root);
    // A root the level controller did not spawn (a guy placed by hand) has no record: the
    // root itself stands where the guy was put, and a missing place must not end the frame.
    if (!bornPlace) bornPlace = root ? root : &who.transform();
    who.Reborn(*bornPlace);
    Players.emplace_back(&who);
    Korvel::ScoreManager::Instance().IsStopScore(engine::Ref<engine::Transform>(&who.transform()),
                                                 false);
    if (!who.NPC) Korvel::CameraManager::Instance().Temporary(nullptr);
}

void PlayerController::Rejoin(PlayerBody& who, engine::Transform& bornPlace) {
    const engine::Ref<engine::Transform> self(&who.transform());
    Korvel::ScoreManager& scores = Korvel::ScoreManager::Instance();
    const Korvel::PlayerScoreRow row = Korvel::ScoreManagerEx::Find(scores.Players(), self);
    // What is left of the last match's death would act in this one: the rise out of the
    // arena would switch the guy off, a rival's rebirth put it back at a birth place in the
    // middle of play.
    engine::TweenService::Get().KillTarget(who.handleId());
    // Delivered (its scoring stopped, the player's countdown hidden at the end), dropped dead
    // by its carrier at the end, or switched off: it stands up as at a rebirth, to wait.
    if (who.CurrentState() == PlayerStateType::Dead || !who.gameObject().activeSelf() ||
        (row && row->dead)) {
        who.Reborn(bornPlace);
        who.CurrentState(PlayerStateType::Wait);
    }
    if (std::find(Players.begin(), Players.end(), engine::Ref<PlayerBody>(&who)) == Players.end())
        Players.emplace_back(&who);
    if (row && row->dead) scores.IsStopScore(self, false);
    // The camera may still follow the leader from the player's last death.
    if (!who.NPC)
        if (Korvel::CameraManager* camera = Korvel::CameraManager::instance.Get())
            camera->Temporary(nullptr);
}

void RegisterRosterTypes() {
    engine::TypeRegistry::RegisterComponent<PlayerController>("PlayerController");
}
