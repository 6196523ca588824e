#pragma once
// Puts the guys of a match in the scene and starts and ends the match's clock. On its first
// frame it spawns, through the object pool, the player's guy at a random birth place and a
// rival at every other one; on the hub's GameType true it hands the joystick to the
// player, starts the level timer and shows the leaderboard; when the timer runs out it
// raises GameType false.
//
// On a level rebuilt in place (GameManager's reloadScene false) the controller in charge
// after the build, the new level's own as the shipped arenas carry one, takes over the
// guys of the level replaced (TakeGuys) instead of spawning new ones: the same guys, with
// their names and score rows, play every match of the scene.
//
// Draws from the shared random source, in this order: the player's birth place (one
// integer), the player's turn (one float), then one turn per rival in birth-place order;
// the same when it places guys taken over.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/asset.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/singleton.h"

class LevelSetting;

class LevelController : public Korvel::Singleton<LevelController> {
  public:
    struct HandleHash {
        size_t operator()(const engine::HandleId& id) const {
            return (static_cast<size_t>(id.generation) << 32) ^ id.index;
        }
    };

    // How many guys a match spawns, the player's included: the player and guyCount - 1
    // rivals, at the first birth places after the player's in list order; 0 puts one at
    // every birth place, as the level is authored. For the whole process (the executable's
    // --guys), so it holds across scene reloads; more than a level's birth places spawns
    // one at each and warns.
    static inline int32_t guyCount = 0;

    // -- set in the editor, in the authored order --
    LevelSetting* setting = nullptr;  ///< match length and guy templates; required
    std::vector<engine::Ref<engine::Transform>> bornPlaces;  ///< one guy each [Limit: >= 1 entry]
    // -- at run time --
    // For each spawned guy's root object (by its transform's handle): its birth place's
    // position in bornPlaces.
    std::unordered_map<engine::HandleId, int32_t, HandleHash> bornIndex;
    engine::Ref<engine::Transform> player;  ///< root object of the spawned player
    float startTime = 0;                    ///< not used

    // The birth place recorded for a root `t` spawned here (bornPlaces[bornIndex[t]]);
    // nullptr for any other transform, or when that birth place is gone.
    engine::Transform* GetBornPlace(const engine::Transform* t) const;

    // Called by the level builder once the roster of a rebuilt level is created, before
    // this controller's first frame (or, when this controller outlives the build, with
    // itself): the guys of `before` leave its level for this controller's birth places,
    // the player at a random one and each rival at another in list order, turned at random
    // and recorded in bornIndex as if spawned here, and rejoin the roster (Rejoin). The
    // first frame then spawns nobody. A level with fewer birth places than guys leaves the
    // rivals beyond them switched off, handed on to the next build; one with more leaves
    // its spare places empty. Nothing is taken when this level has no usable birth place
    // or `before` no player: the guys go with their level, and the first frame spawns.
    void TakeGuys(LevelController& before);

    // Hub GameType listener: on true, the match starts.
    void GameStart(bool started);
    // The level timer's end: raises GameType false.
    void GameEnd();

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    // Whether the set-up is usable; logs what is wrong (naming this object) when not.
    bool CanSpawn() const;
    engine::Transform& Spawn(engine::Template* guy, engine::Transform& place, int32_t index);
    void Place(engine::Transform& root, engine::Transform& place, int32_t index);

    // The roots of the match's guys, the player's first: the ones spawned here or taken over.
    std::vector<engine::Ref<engine::Transform>> guys_;

    // Between a start and the end it raised (or one raised elsewhere): a timer left running
    // after a graph ended the match must not end it a second time (and advance the level twice).
    bool running_ = false;
};
