// The pictures of the level result screens: the choice of a victory or a
// defeat picture for the level's world type (in a linked game, for this
// machine's side) and its loading.
#pragma once

#include "layout/layout.h"
#include "pictures/type_data.h"

namespace kolv {

// The level record's world type byte.
inline constexpr u32 LEVEL_WORLD_TYPE_OFFSET = 0x6e;
// The most characters of a linked-game picture name before ".lbm".
inline constexpr u32 LINKED_PICTURE_NAME_CHARACTERS = 8;
// Candidates tried before the game gives up.
inline constexpr u32 RESULT_PICTURE_TRIES = 5;

template <class L>
void load_victory_picture(CpuState& c);
template <class L>
void load_defeat_picture(CpuState& c);

}  // namespace kolv
