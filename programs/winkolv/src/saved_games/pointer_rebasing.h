// The pointer tables of a saved game: each table's pair of routines turns the
// addresses in its records into distances from a base before the table is
// written, and back into addresses after it is written or read.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Record sizes and counts of the rebased tables (the same in both releases).
inline constexpr u32 MAP_AREA_RECORD_SIZE = 26;
inline constexpr u32 MAP_ITEM_RECORD_COUNT = 200, MAP_ITEM_RECORD_SIZE = 40;
inline constexpr u32 GROUP_RECORD_COUNT = 240, SAVED_GROUP_RECORD_SIZE = 72;
inline constexpr u32 MOVER_RECORD_COUNT = 100, MOVER_RECORD_SIZE = 64;
inline constexpr u32 MAP_SPRITE_RECORD_COUNT = 150, MAP_SPRITE_RECORD_SIZE = 48;
inline constexpr u32 SECOND_POOL_RECORD_COUNT = 32, SECOND_POOL_RECORD_SIZE = 60;
inline constexpr u32 REFERENCE_ENTRY_COUNT = 240, REFERENCE_ENTRY_SIZE = 16;
inline constexpr u32 AI_GROUP_RECORD_COUNT = 240, AI_GROUP_RECORD_SIZE = 22;
inline constexpr u32 STRUCTURE_RECORD_COUNT = 35, STRUCTURE_RECORD_SIZE = 80;
inline constexpr u32 TILE_CHANGE_ENTRY_COUNT = 5000, TILE_CHANGE_ENTRY_SIZE = 8;
inline constexpr u32 SHOT_RECORD_COUNT = 50, SHOT_RECORD_SIZE = 44;
inline constexpr u32 SAVED_OBJECT_RECORD_COUNT = 240, SAVED_OBJECT_RECORD_SIZE = 184;
inline constexpr u32 CELL_ANIMATION_RECORD_COUNT = 1000, CELL_ANIMATION_RECORD_SIZE = 16;
inline constexpr u32 EFFECT_RECORD_COUNT = 2000, EFFECT_RECORD_SIZE = 44;
inline constexpr u32 PATH_NODE_COUNT = 4800, PATH_NODE_SIZE = 8;
// A value of ObjectRecord +40 that is not a structure's address.
inline constexpr u32 STRUCTURE_PTR_MARKER = 8324;
// GroupRecord +0 with this bit: a distance from the group type copy pool.
inline constexpr u32 POOL_TYPE_MARK = 0x80000000u;

#define KOLV_REBASING_PAIR(table)                   \
  template <class L>                                \
  void table##_pointers_to_offsets(CpuState& c);    \
  template <class L>                                \
  void table##_offsets_to_pointers(CpuState& c);

KOLV_REBASING_PAIR(map_area)
KOLV_REBASING_PAIR(map_item)
KOLV_REBASING_PAIR(group)
KOLV_REBASING_PAIR(mover)
KOLV_REBASING_PAIR(map_sprite)
KOLV_REBASING_PAIR(second_pool)
KOLV_REBASING_PAIR(reference_entry)
KOLV_REBASING_PAIR(ai_group)
KOLV_REBASING_PAIR(structure)
KOLV_REBASING_PAIR(tile_change)
KOLV_REBASING_PAIR(shot)
KOLV_REBASING_PAIR(object)
KOLV_REBASING_PAIR(cell_animation)
KOLV_REBASING_PAIR(effect)
KOLV_REBASING_PAIR(path_node)

#undef KOLV_REBASING_PAIR

}  // namespace kolv
