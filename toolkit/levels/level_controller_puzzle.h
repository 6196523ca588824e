#pragma once
// The stored level list: the order the levels are played in, the player's place in it
// across runs, and what comes after the last level. One per scene, reached through
// `instance`. It remembers two integers in the preferences:
//   "levelIndex"  the current position, written by every LevelUp;
//   "Clearance"   1 once the list has been played through, written when LevelUp runs
//                 past the end.
// Before the first clearance the list plays in its authored order; from then on every
// run starts from the list without the OutLevelWhenClearance entries, reshuffled with a
// fixed seed when remixLevel is set, so a given save always meets the same order.
//
// A position that an old save or the flags would put outside the list is brought back
// inside it, and each such correction is logged (the .cpp says how).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/random.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "toolkit/levels/level_item_puzzle.h"

namespace Korvel {

class LevelControllerPuzzle : public engine::Component {
  public:
    static constexpr const char* kLevelIndexKey = "levelIndex";
    static constexpr const char* kClearanceKey = "Clearance";
    static constexpr int32_t kRandSeed = 1319;
    static constexpr int32_t kFirstClearanceSeed = 10;
    static constexpr int32_t kLaterClearanceSeed = 11;
    static constexpr int kEmptyLevelCount = 50;

    // -- content fields, in the authored order --
    bool debugOpen = false;    // read by the level builder: keep the level already in the scene
    bool deleteAll = true;     // at creation: wipe every stored preference; keep the authored
                               // levelIndex. Shipping scenes set this false.
    bool loopLevel = true;     // after the last level, start over; else stay on the last one
    bool passLevelOne = true;  // starting over begins at position 1, skipping the first level
    bool remixLevel = true;    // on clearance: drop OutLevelWhenClearance and reshuffle
    bool Clearance = false;    // the list has been played through at least once
    std::vector<int32_t> OutLevelWhenClearance;  // positions dropped one after another, each
                                                 // into the list the previous drops left
    bool fullFps = false;  // at creation: target frame rate -1 (the platform's default)
    engine::Ref<engine::GameObject> gameCtrl;  // carries the ILevelBuild ("GameManager")
    int32_t levelIndex = 0;                    // position in levelList [Limit: 0..count-1]
    std::vector<LevelItemPuzzle> levelList;    // the levels in play order

    // Re-created from the current level's seed at every build, for level builders.
    engine::Prng Rand{static_cast<uint64_t>(kRandSeed)};

    static inline engine::Ref<LevelControllerPuzzle> instance;  // the live controller

    void Fields(engine::FieldVisitor& v) override;
    // Wipes or restores the preferences and settles the list's order and the position.
    void Awake() override;

    // Moves to the next level, stores the progress and returns the new levelIndex.
    int32_t LevelUp();
    // Hands the current level to the ILevelBuild on gameCtrl (editor = false / true).
    void BuildLevel();
    void BuildLevelEditor();
    // After a clearance: drop the listed positions (unless done at creation) and reshuffle.
    void ReloadLevels();

    // -- editor tools that refill levelList --
    // 50 placeholders, "Level 1" to "Level 50", with no template and seed 0.
    void AddEmptyLevel();
    // One entry per level template found by the editor's lookup, in its order. There is no
    // editor at run time: the plain form finds nothing and leaves the list empty.
    void GetLevel();
    void GetLevel(std::span<engine::Template* const> found);

  private:
    void Build(bool editor);
    void RemoveOutLevels();
    void KeepIndexInList(const char* when);
};

}  // namespace Korvel
