#include "game/match/level_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "game/match/game_manager.h"
#include "game/match/level_setting.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/scoring/ui_score_list_view.h"

// A set-up that cannot give every guy a place (no setting, no birth places, an empty
// entry) spawns nobody and says so, before any random draw: a half-spawned match would be
// harder to notice than an empty one, and the draws of a good set-up stay as they are.

void LevelController::Fields(engine::FieldVisitor& v) {
    v("setting", setting);
    v("bornPlaces", bornPlaces);
    v("startTime", startTime);
}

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
    bornIndex[root.handleId()] = index;
    return root;
}

void LevelController::Start() {
    if (CanSpawn()) {
        const engine::Ref<engine::Transform> p = Korvel::KorvelExtensions::Rand(bornPlaces, 0);
        const auto at = [this](const engine::Ref<engine::Transform>& place) {
            return static_cast<int32_t>(std::find(bornPlaces.begin(), bornPlaces.end(), place) -
                                        bornPlaces.begin());
        };
        engine::Transform& root = Spawn(setting->Player, *p, at(p));
        player = &root;
        Korvel::KorvelExtensions::RandomRotateY(root);
        for (size_t i = 0; i < bornPlaces.size(); ++i) {
            if (bornPlaces[i] == p) continue;
            Korvel::KorvelExtensions::RandomRotateY(
                Spawn(setting->NPC, *bornPlaces[i], static_cast<int32_t>(i)));
        }
    }
    Korvel::EventManager::GameType.Add(this, &LevelController::GameStart);
}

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
    GameManager& manager = GameManager::Instance();
    const std::string who = "LevelController on \"" + gameObject().Path() + "\": ";
    if (Korvel::UITimerView* timer = manager.timerView.Get()) {
        // Without a setting there is no length; a zero-minute match ends at once.
        const float minutes = setting ? static_cast<float>(setting->levelTime) : 0.0f;
        const engine::Ref<LevelController> self(this);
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

void LevelController::GameEnd() {
    if (!running_) return;
    Korvel::EventManager::GameType.Invoke(false);
}
