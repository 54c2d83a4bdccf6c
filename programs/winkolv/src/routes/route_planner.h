// The detour planner's shared layout: the candidate walks, the marker grid
// and the object fields the planner reads and writes.
#pragma once

#include "core_services/object_record.h"
#include "layout/layout.h"
#include "map/map_area.h"

namespace kolv {

// A candidate walk: the step mark of its last recorded cell (its cost), the
// count of its cells (negated once the walk reached the goal) and up to 48
// cells (cell indexes).
inline constexpr u32 ROUTE_CANDIDATE_SIZE = 100;
inline constexpr u32 ROUTE_CANDIDATE_COUNT = 4;
inline constexpr u32 ROUTE_CANDIDATE_CELLS = 48;
namespace RouteCandidate {
inline constexpr u32 cost = 0;
inline constexpr u32 count = 1;
inline constexpr u32 cells = 2;
}  // namespace RouteCandidate

template <class L>
constexpr u32 route_candidate_record(u32 index) {
  return L::route_candidate_table + index * ROUTE_CANDIDATE_SIZE;
}

inline constexpr u8 goal_mark = 255;
inline constexpr u32 no_plan = 0xFFFFFFFFu;
inline constexpr u8 first_reach = 127;

// Fields of an object that the planner uses besides those of ObjectRecord.
namespace RouteObject {
inline constexpr u32 route_start = 16;  // terrain pointer of the start cell
inline constexpr u32 movement_table = 28;
inline constexpr u32 frame_counter = 50;
inline constexpr u32 item_index = 54;
inline constexpr u32 direction = 57;
inline constexpr u32 reference_tag = 80;
inline constexpr u32 reference = 82;
inline constexpr u32 saved_y = 84;
inline constexpr u32 wall_cell_a = 86;
inline constexpr u32 wall_cell_b = 88;
inline constexpr u32 byte90 = 90;
inline constexpr u32 byte91 = 91;
inline constexpr u32 byte96 = 96;
inline constexpr u32 plan_running = 101;
inline constexpr u32 route_committed = 102;
inline constexpr u32 route_toggle = 174;
}  // namespace RouteObject

// Bits of `ObjectRecord::side_flags`.
inline constexpr u8 heading_for_item = 0x08;
inline constexpr u8 following_reference = 0x10;
inline constexpr u8 following_group_path = 0x20;
inline constexpr u8 route_wanted = 0x40;

inline constexpr u8 blocked_entry = 0x80;  // a terrain table's bit of a blocked code
inline constexpr u8 never_passable = 255;

// The terrain pointer of a map cell, and back.
template <class L>
constexpr u32 terrain_cell(u32 index) {
  return terrain_layer<L>() + index;
}
template <class L>
constexpr u32 cell_index(u32 terrain_pointer) {
  return terrain_pointer - terrain_layer<L>();
}

// A cell is blocked for a walk when its code's entry in the object's terrain
// table has bit 7 set.
inline bool walk_blocked(CpuState& c, u32 table, u32 cell) {
  return (recomp::rd8(c, table + terrain_code(c, cell)) & blocked_entry) != 0;
}

}  // namespace kolv
