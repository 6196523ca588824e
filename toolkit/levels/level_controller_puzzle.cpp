#include "toolkit/levels/level_controller_puzzle.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/screen.h"
#include "engine/scene/fields.h"
#include "toolkit/core/korvel_extensions_collections.h"
#include "toolkit/levels/level_build.h"

// Where the list leaves its positions open, it keeps them inside the list rather than
// trusting the save or the flags:
//   - a stored "levelIndex" past the end of a list that got shorter since (an update that
//     dropped levels, a first clearance that removed some) plays the last level, so that
//     the next LevelUp counts as the clearance the player was about to make;
//   - passLevelOne over a list of one level starts over at 0, the only level there is;
//   - an OutLevelWhenClearance position outside the list removes nothing (the others still
//     apply, each to the list the previous ones left);
//   - a position set from outside (an editor tool that refilled the list) is not corrected,
//     but BuildLevel refuses it with an error instead of building past the end.
// Every correction is logged once, when it is made.

namespace Korvel {

namespace {

std::string Levels(size_t count) {
    return std::to_string(count) + (count == 1 ? " level" : " levels");
}

uint64_t SeedOf(int32_t seed) {
    return static_cast<uint64_t>(static_cast<uint32_t>(seed));
}

}  // namespace

void LevelControllerPuzzle::Fields(engine::FieldVisitor& v) {
    v("debugOpen", debugOpen);
    v("deleteAll", deleteAll);
    v("loopLevel", loopLevel);
    v("passLevelOne", passLevelOne);
    v("remixLevel", remixLevel);
    v("Clearance", Clearance);
    v("OutLevelWhenClearance", OutLevelWhenClearance);
    v("fullFps", fullFps);
    v("gameCtrl", gameCtrl);
    v("levelIndex", levelIndex);
    v("levelList", levelList);
}

void LevelControllerPuzzle::Awake() {
    if (deleteAll) engine::Prefs::DeleteAll();
    if (fullFps) engine::Screen::targetFrameRate(engine::Screen::kPlatformDefaultFrameRate);
    engine::Log::Info(engine::Screen::currentResolution().ToString());
    instance = this;

    // With deleteAll the authored levelIndex stands, so a designer can start every run on
    // the level being worked on.
    if (!deleteAll) {
        const int32_t stored = engine::Prefs::GetInt(kLevelIndexKey, 0);
        levelIndex = stored < 1 ? 0 : stored;
    }
    Clearance = engine::Prefs::GetInt(kClearanceKey, 0) > 0;
    if (Clearance) {
        RemoveOutLevels();
        ReloadLevels();
    }
    KeepIndexInList("at start-up");
}

int32_t LevelControllerPuzzle::LevelUp() {
    ++levelIndex;
    if (levelIndex >= static_cast<int32_t>(levelList.size())) {
        // The old Clearance decides what the reload does: the first time the listed levels
        // go and the shuffle seed is 10; later, nothing more goes and the seed is 11.
        ReloadLevels();
        Clearance = true;
        if (!loopLevel)
            levelIndex = static_cast<int32_t>(levelList.size()) - 1;
        else
            levelIndex = passLevelOne ? 1 : 0;
        KeepIndexInList("when starting over");
        engine::Prefs::SetInt(kClearanceKey, 1);
    } else {
        KeepIndexInList("after moving on");
    }
    engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
    return levelIndex;
}

void LevelControllerPuzzle::ReloadLevels() {
    if (!remixLevel) return;
    // Once cleared, the listed levels went at creation (or in the LevelUp that cleared).
    if (!Clearance) RemoveOutLevels();
    // The seed is fixed and the list's length is the same from run to run, so every run
    // after the clearance replays the same order.
    KorvelExtensions::Shuffle(std::span(levelList),
                              Clearance ? kLaterClearanceSeed : kFirstClearanceSeed, false);
}

void LevelControllerPuzzle::BuildLevel() {
    Build(false);
}

void LevelControllerPuzzle::BuildLevelEditor() {
    Build(true);
}

void LevelControllerPuzzle::Build(bool editor) {
    if (levelList.empty()) {
        engine::Log::Error("Put some level information");
        return;
    }
    if (levelIndex < 0 || levelIndex >= static_cast<int32_t>(levelList.size())) {
        engine::Log::Error("Level index " + std::to_string(levelIndex) +
                           " is outside the level list (" + Levels(levelList.size()) +
                           "): nothing built");
        return;
    }
    // A copy: a builder that moves the list on (LevelUp past the end reshuffles it) must
    // not see its level change under it.
    const LevelItemPuzzle level = levelList[static_cast<size_t>(levelIndex)];
    Rand = engine::Prng(SeedOf(level.seed));

    engine::GameObject* ctrl = gameCtrl.Get();
    if (!ctrl) return;
    ILevelBuild* builder = ctrl->GetComponent<ILevelBuild>();
    if (!builder) return;
    // Only a run-time build instantiates the template; debugOpen keeps the level that is
    // already in the scene.
    if (!editor && !debugOpen && !level.levelPrefab) {
        engine::Log::Error("Level \"" + level.levelname + "\" (position " +
                           std::to_string(levelIndex) + ") has no level template: nothing built");
        return;
    }
    builder->BeforeBuild(level, editor);
    builder->GameBuild(editor);
}

void LevelControllerPuzzle::AddEmptyLevel() {
    std::vector<LevelItemPuzzle> empty(kEmptyLevelCount);
    for (int k = 1; k <= kEmptyLevelCount; ++k)
        empty[k - 1].levelname = "Level " + std::to_string(k);
    levelList = std::move(empty);
}

void LevelControllerPuzzle::GetLevel() {
    GetLevel({});
}

void LevelControllerPuzzle::GetLevel(std::span<engine::Template* const> found) {
    levelList.clear();
    for (engine::Template* t : found)
        if (t) levelList.push_back(LevelItemPuzzle{t->name(), t, 0});
}

void LevelControllerPuzzle::RemoveOutLevels() {
    for (const int32_t position : OutLevelWhenClearance) {
        if (position < 0 || position >= static_cast<int32_t>(levelList.size())) {
            engine::Log::Error("OutLevelWhenClearance position " + std::to_string(position) +
                               " is outside the level list (" + Levels(levelList.size()) +
                               "): nothing removed for it");
            continue;
        }
        levelList.erase(levelList.begin() + position);
    }
}

void LevelControllerPuzzle::KeepIndexInList(const char* when) {
    const int32_t count = static_cast<int32_t>(levelList.size());
    if (count == 0) {
        // No position is valid; BuildLevel reports the empty list.
        levelIndex = 0;
        return;
    }
    if (levelIndex >= 0 && levelIndex < count) return;
    const int32_t kept = levelIndex < 0 ? 0 : count - 1;
    engine::Log::Warning("Level index " + std::to_string(levelIndex) +
                         " is outside the level list (" + Levels(levelList.size()) + ") " + when +
                         ": playing position " + std::to_string(kept));
    levelIndex = kept;
}

}  // namespace Korvel
