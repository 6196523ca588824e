#pragma once
// The interface of whoever turns an entry of the level list into a level.

#include "toolkit/levels/level_item_puzzle.h"

namespace Korvel {

// The level builder (the game manager) that the level list hands its current level to.
// The list calls BeforeBuild and then GameBuild, both with the same `editor` flag: true
// only from the editor tool, which asks the builder to place nothing at run time.
class ILevelBuild {
  public:
    virtual ~ILevelBuild() = default;
    virtual void BeforeBuild(const LevelItemPuzzle& level, bool editor) = 0;
    virtual void GameBuild(bool editor) = 0;
};

}  // namespace Korvel
