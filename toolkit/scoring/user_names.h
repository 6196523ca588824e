#pragma once
// Nicknames for the rival guys, from a fixed table of 425. Within one cycle through the
// table no entry is handed out twice; when it is used up the next call starts a new cycle.
// The cycle lives as long as the process, so a scene reload carries on where the last
// scene left it.
//
// Three entries stand in the table twice ("Cannon", "Ranger", "Skull Crusher"), so two
// rivals may share a nickname within one cycle.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Database {

class UserNames {
  public:
    static constexpr size_t kCount = 425;
    // The table in its stored order, as `names` holds it before the first cycle.
    static const std::array<std::string_view, kCount> storedNames;

    // The table, reordered in place at the start of every cycle.
    static std::array<std::string_view, kCount> names;
    // The entries of the current cycle not handed out yet.
    static std::vector<std::string_view> nameList;

    UserNames() = delete;

    // The next nickname. A cycle starts with the seeded shuffle of `names` (seed 1987, no
    // clock mixing: the same permutation every cycle, applied to the order the last one
    // left); each call then draws one index from the shared engine::Random.
    static std::string GetRandomName();
};

}  // namespace Database
