#pragma once
// The keys of a guy's two state machines. Their names are also the suffixes of the state
// class names ("PlayerState" + "Idle", "NpcState" + "DragTo"), so they must not change.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/enum_names.h"

enum class PlayerStateType : int32_t {
    Wait = 0,
    Idle = 1,
    RushAt = 2,
    Faint = 3,
    Drag = 4,
    Drop = 5,
    Dead = 6
};

enum class NpcStateType : int32_t {
    Idle = 0,
    LookAround = 1,
    SearchAlive = 2,
    SearchFaint = 3,
    DragTo = 4
};

template <>
struct engine::EnumNames<PlayerStateType> {
    static constexpr std::array<std::string_view, 7> names{"Wait", "Idle", "RushAt", "Faint",
                                                           "Drag", "Drop", "Dead"};
};

template <>
struct engine::EnumNames<NpcStateType> {
    static constexpr std::array<std::string_view, 5> names{"Idle", "LookAround", "SearchAlive",
                                                           "SearchFaint", "DragTo"};
};
