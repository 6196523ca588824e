/*
 * Seats the player and the rivals at the level's birth places and runs the match clock. The guys
 * come either from Start, which spawns them, or from TakeGuys, which must run before Start so that
 * Start finds guys_ filled and spawns nobody. Both ways fill guys_, player and bornIndex, and
 * GetBornPlace answers from that index. GameStart follows the hub's GameType event: true starts
 * the timer, whose expiry reaches GameEnd, which raises the event again with false.
 */
#include "game/match/level_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/tween/tween.h"
#include "game/guys/player_body.h"
#include "game/match/game_manager.h"
#include "game/match/level_setting.h"
#include "game/match/player_controller.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/scoring/score_manager.h"
#include "toolkit/scoring/ui_score_list_view.h"

// A set-up that cannot give every guy a place (no setting, no birth places, an empty
// entry) spawns nobody and says so, before any random draw: a half-spawned match would be
// harder to notice than an empty one, and the draws of a good set-up stay as they are.

namespace {

// A place that is not in the list yields the list's size, an index GetBornPlace turns into null.
int32_t IndexOf(const std::vector<engine::Ref<engine::Transform>>& places,
                const engine::Ref<engine::Transform>& place) {
    return static_cast<int32_t>(std::find(places.begin(), places.end(), place) - places.begin());
}

// The roster finds a guy's birth place by the root, whose direct child carries the guy.
PlayerBody* GuyOf(const engine::Transform& root) {
    for (int i = 0; i < root.childCount(); ++i)
        if (PlayerBody* guy = root.GetChild(i).gameObject().GetComponent<PlayerBody>()) return guy;
    return nullptr;
}

}  // namespace

void LevelController::Fields(engine::FieldVisitor& v) {
    v("setting", setting);
    v("bornPlaces", bornPlaces);
    v("startTime", startTime);
}

// Goes through all the checks instead of stopping at the first failure, so one run logs everything
// that has to be set. Start relies on it before dereferencing the setting, the places and the
// pool.
bool LevelController::CanSpawn() const {
    const std::string who = "LevelController on \"" + gameObject().Path() + "\": ";
    bool ok = true;
    if (!setting) {
        engine::Log::Error(who + "setting is not set: no guy is spawned");
        ok = false;
    } else {
        if (!setting->Player)
            engine::Log::Error(who + "setting has no Player template: no guy is spawned");
        if (!setting->NPC)
            engine::Log::Error(who + "setting has no NPC template: no guy is spawned");
        ok = ok && setting->Player && setting->NPC;
    }
    if (bornPlaces.empty()) {
        engine::Log::Error(who + "bornPlaces is empty: no guy is spawned");
        ok = false;
    }
    for (size_t i = 0; i < bornPlaces.size(); ++i) {
        if (bornPlaces[i]) continue;
        engine::Log::Error(who + "bornPlaces[" + std::to_string(i) +
                           "] is not set: no guy is spawned");
        ok = false;
    }
    if (!Korvel::DictPool::instance) {
        engine::Log::Error(who + "the scene has no object pool (DictPool): no guy is spawned");
        ok = false;
    }
    return ok;
}

engine::Transform& LevelController::Spawn(engine::Template* guy, engine::Transform& place,
                                          int32_t index) {
    engine::Transform& root =
        Korvel::DictPool::instance->Create(guy, &place, false, true).transform();
    // Keyed by the root's handle, not the guy's: GetBornPlace has to be asked with the same root.
    bornIndex[root.handleId()] = index;
    guys_.emplace_back(&root);
    return root;
}

void LevelController::Start() {
    // Guys taken over from the level this one replaced stand at their places already.
    if (guys_.empty() && CanSpawn()) {
        const engine::Ref<engine::Transform> p = Korvel::KorvelExtensions::Rand(bornPlaces, 0);
        engine::Transform& root = Spawn(setting->Player, *p, IndexOf(bornPlaces, p));
        player = &root;
        Korvel::KorvelExtensions::RandomRotateY(root);
        // guyCount includes the player, so 6 asks for five rivals; with 4 birth places the loop
        // stops at three and the warning below is logged. Zero or less means a full level: 4
        // places give three rivals. The subtraction cannot wrap, since CanSpawn refused an empty
        // list.
        const size_t rivals =
            guyCount > 0 ? static_cast<size_t>(guyCount) - 1 : bornPlaces.size() - 1;
        size_t spawned = 0;
        for (size_t i = 0; i < bornPlaces.size() && spawned < rivals; ++i) {
            if (bornPlaces[i] == p) continue;
            Korvel::KorvelExtensions::RandomRotateY(
                Spawn(setting->NPC, *bornPlaces[i], static_cast<int32_t>(i)));
            ++spawned;
        }
        if (guyCount > 0 && spawned < rivals)
            engine::Log::Warning("LevelController on \"" + gameObject().Path() +
                                 "\": " + std::to_string(bornPlaces.size()) + " birth places for " +
                                 std::to_string(guyCount) + " guys: the player and " +
                                 std::to_string(spawned) + " rivals play");
    }
    // Outside the condition above, because a level that took its guys over still needs its clock
    // started.
    Korvel::EventManager::GameType.Add(this, &LevelController::GameStart);
}

// Reseats the guys of `before` at this level's places, the player at a random one and the rivals
// in list order. Without a player or with an unset place it returns before changing anything, so a
// new controller keeps guys_ empty and its Start tries to spawn instead.
void LevelController::TakeGuys(LevelController& before) {
    // Read before anything changes: `before` may be this controller.
    const engine::Ref<engine::Transform> taken = before.player;
    std::vector<engine::Ref<engine::Transform>> rivals;
    for (const engine::Ref<engine::Transform>& guy : before.guys_)
        if (guy && guy != taken) rivals.push_back(guy);
    const bool placesUsable =
        !bornPlaces.empty() &&
        std::all_of(bornPlaces.begin(), bornPlaces.end(), [](const auto& p) { return bool(p); });
    if (!taken || !placesUsable) return;
    // Safe only after the copies above: when `before` is this controller, clearing earlier would
    // lose the guys. Old indices must go too, as they count into the places of the last seating.
    guys_.clear();
    bornIndex.clear();

    const engine::Ref<engine::Transform> p = Korvel::KorvelExtensions::Rand(bornPlaces, 0);
    Place(*taken, *p, IndexOf(bornPlaces, p));
    player = taken;
    auto next = rivals.begin();
    for (size_t i = 0; i < bornPlaces.size() && next != rivals.end(); ++i) {
        if (bornPlaces[i] == p) continue;
        Place(**next++, *bornPlaces[i], static_cast<int32_t>(i));
    }
    const size_t guys = rivals.size() + 1;
    if (guys == bornPlaces.size()) return;
    // Rivals from `next` on found no place. With 6 guys and 4 places, three of the five rivals are
    // seated and 2 sit out.
    const size_t out = static_cast<size_t>(rivals.end() - next);
    engine::Log::Warning("LevelController on \"" + gameObject().Path() +
                         "\": " + std::to_string(bornPlaces.size()) + " birth places for the " +
                         std::to_string(guys) + " guys of the match: " +
                         (out > 0 ? std::to_string(out) + " sit this level out"
                                  : std::string("the spare places stay empty")));
    // Kept under this level, so that the next build hands them on with the others.
    for (; next != rivals.end(); ++next) {
        engine::Transform& root = **next;
        // Delayed calls are tweens too, so those aimed at this guy are stopped before he is
        // switched off; otherwise one could still act on him while he sits out.
        if (PlayerBody* guy = GuyOf(root)) engine::TweenService::Get().KillTarget(guy->handleId());
        root.SetParent(&transform());
        root.gameObject().SetActive(false);
        // No bornIndex entry is made, so GetBornPlace gives null for him until Place seats him
        // again.
        guys_.push_back(*next);
    }
}

void LevelController::Place(engine::Transform& root, engine::Transform& place, int32_t index) {
    // Where the pool puts a new instance: at the place, facing its way; then turned.
    root.SetParent(&place, false);
    // Clears the offset and the random turn left from the last seating, so the root starts out
    // exactly at its new place.
    root.localPosition(engine::Vector3(0, 0, 0));
    root.localRotation(engine::Quaternion(1, 0, 0, 0));
    // Brings back a rival that TakeGuys switched off in an earlier level.
    root.gameObject().SetActive(true);
    bornIndex[root.handleId()] = index;
    guys_.emplace_back(&root);
    Korvel::KorvelExtensions::RandomRotateY(root);
    if (PlayerBody* guy = GuyOf(root)) {
        // The guy is a child that may have moved away from its root during play, so moving the
        // root alone would not bring him to the place. It comes after the random turn because he
        // takes the root's final rotation.
        guy->transform().SetPositionAndRotation(place.position(), root.rotation());
        PlayerController::Instance().Rejoin(*guy, place);
    }
}

// Null for a null transform, for a root never seated here and for an index outside bornPlaces.
engine::Transform* LevelController::GetBornPlace(const engine::Transform* t) const {
    if (!t) return nullptr;
    const auto it = bornIndex.find(t->handleId());
    if (it == bornIndex.end() || it->second < 0 ||
        static_cast<size_t>(it->second) >= bornPlaces.size())
        return nullptr;
    return bornPlaces[static_cast<size_t>(it->second)].Get();
}

void LevelController::GameStart(bool started) {
    running_ = started;
    if (!started) return;
    Korvel::PlayerCharacterInputManager::Instance().SetTarget(player.Get());
    PlayerController::ReserveRankingRoom(Korvel::ScoreManager::Instance().Players().size());
    GameManager& manager = GameManager::Instance();
    const std::string who = "LevelController on \"" + gameObject().Path() + "\": ";
    if (Korvel::UITimerView* timer = manager.timerView.Get()) {
        // Without a setting there is no length; a zero-minute match ends at once.
        const float minutes = setting ? static_cast<float>(setting->levelTime) : 0.0f;
        // The timer's callback holds a reference instead of `this`, so an expiry after this
        // controller has gone does nothing.
        const engine::Ref<LevelController> self(this);
        // levelTime is in minutes: 3 becomes 180 seconds.
        timer->SetUp(
            minutes * 60.0f,
            [self] {
                if (LevelController* c = self.Get()) c->GameEnd();
            },
            true);
    } else {
        engine::Log::Error(who + "the GameManager has no timerView: the match has no end");
    }
    if (Korvel::UIScoreListView* list = manager.scoreListView.Get())
        list->SetUp();
    else
        engine::Log::Error(who + "the GameManager has no scoreListView: no leaderboard shows");
}

// Leaves running_ to GameStart, which clears it when the event arrives; from then on a further
// call stops at the guard, so one match is not ended twice. GameManager hears the same event and
// advances the stored level.
void LevelController::GameEnd() {
    if (!running_) return;
    Korvel::EventManager::GameType.Invoke(false);
}
