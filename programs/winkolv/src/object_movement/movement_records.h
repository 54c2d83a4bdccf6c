// The fields of an object's record, of its group's record and of a path node
// that the movement routines use, beside the shared ones of
// `core_services/object_record.h` (`ObjectRecord`), and the path node pool.
#pragma once

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

namespace MoveField {
inline constexpr u32 alternate_path = 12;  // first node, 0 = none
inline constexpr u32 line_step_y = 64;        // s8: +1 down or level, -1 up
inline constexpr u32 line_steps_left = 72;    // u16
inline constexpr u32 line_major = 74;         // u16
inline constexpr u32 line_error = 76;         // u16
inline constexpr u32 line_minor = 78;         // u16
inline constexpr u32 saved_point = 80;  // three u16 words: the action's target reference
inline constexpr u32 first_blocking_cell = 86;   // u16 cell index, 0 = none
inline constexpr u32 second_blocking_cell = 88;  // u16 cell index, 0 = none
inline constexpr u32 steps_per_update = 96;
inline constexpr u32 refused_count = 100;
inline constexpr u32 timers = 123;
inline constexpr u32 move_code = 95;
inline constexpr u32 flags111 = 111;
inline constexpr u32 update_handler = 126;  // 0, 2, 4 or 6
inline constexpr u32 step_class = 136;
inline constexpr u32 move_mode = 137;
inline constexpr u32 move_marker = 158;
inline constexpr u32 move_countdown = 159;
}  // namespace MoveField

// Bits of the object's flag bytes.
inline constexpr u8 holds_map_item_claim = 0x08;   // side_flags
inline constexpr u8 follows_alternate_path = 0x20;  // side_flags
inline constexpr u8 started_alternate_path = 0x80;  // flags98
inline constexpr u8 no_group_heading = 0x40;        // flags98
inline constexpr u8 handler_held = 0x08;            // flags103
inline constexpr u8 path_start_refused = 0x01;      // flags111
inline constexpr u8 move_asked = 0x04;              // flags111
inline constexpr u8 path_started_clear = 0x40;      // flags111
inline constexpr u8 keeps_move_mode = 0x10;         // flags152
inline constexpr u8 stands_for_group = 255;         // group_link
inline constexpr u8 moving_state = 2;
inline constexpr u8 path_mode = 1;

namespace GroupMove {
inline constexpr u32 formation = 8;
inline constexpr u32 action_target = 44;  // three u16 words, as the object's saved point
inline constexpr u32 action_code = 58;
inline constexpr u32 target = 59;  // object index, 255 = none
inline constexpr u32 formation_after_path = 60;
inline constexpr u32 members_hold = 63;
inline constexpr u32 first_member = 19;
}  // namespace GroupMove
inline constexpr u8 group_keeps_formation = 0x01;  // GroupRecord flags

// Sets or clears bits of a guest byte.
inline void set_bits(CpuState& c, u32 address, u8 bits) { recomp::wr8(c, address, recomp::rd8(c, address) | bits); }
inline void clear_bits(CpuState& c, u32 address, u8 bits) {
  recomp::wr8(c, address, recomp::rd8(c, address) & ~bits);
}

// A target reference whose first word is this names a point.
inline constexpr u16 target_tag_point = 0x0D80;  // 3456
inline constexpr u8 uses_second_image = 0x01;    // flags177
inline constexpr u8 took_kind_state = 0x08;      // flags98

// The queued record's flag byte: bit 0 is set while a move goes on.
inline constexpr u32 queued_flags = 23;
inline constexpr u8 queued_moving = 0x01;

// A path node: +0 x, +2 y (8 more than the point to reach), +4 the next node
// (0 = the last, -1 = free).
namespace PathNode {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 next = 4;
}  // namespace PathNode
inline constexpr u32 PATH_NODE_SIZE = 8;
inline constexpr u32 PATH_NODE_COUNT = 14400;
inline constexpr u32 free_node = 0xFFFFFFFFu;
inline constexpr u16 node_offset = 8;  // a node's point less this is the point to reach

// The second layer of the tile map: a byte per 16 x 16 cell, 128 cells a
// row; bits 0-6 the terrain code.
inline constexpr u32 tile_layer_2 = 0x4000;
inline constexpr u8 terrain_code_mask = 0x7F;
inline constexpr u32 TILE_ROW_CELLS = 128;

// The record just past the object table, which the movement routines treat
// apart.
template <class L>
constexpr u32 object_table_end() {
  return L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
}

template <class L>
constexpr bool in_path_node_pool(u32 pointer) {
  return pointer >= L::path_nodes && pointer < L::path_nodes + PATH_NODE_COUNT * PATH_NODE_SIZE;
}

// Where a write meant for the object's queued record goes: the record, the
// Windows release's default record for a pointer of 0, or nowhere (0) for a
// pointer of -1, and in the DOS release for either.
template <class L>
u32 queued_record_to_write(CpuState& c, u32 object) {
  const u32 record = recomp::rd32(c, object + ObjectRecord::queued_record);
  if (record == 0xFFFFFFFFu) return 0;
  if (record == 0) {
    if constexpr (L::is_dos)
      return 0;
    else
      return L::default_queued_record;
  }
  return record;
}

// The same for the routines that take 0 and -1 alike for a missing record:
// the Windows release sends the write to its default record for either,
// the DOS release leaves it out.
template <class L>
u32 queued_record_or_default(CpuState& c, u32 object) {
  const u32 record = recomp::rd32(c, object + ObjectRecord::queued_record);
  if (record != 0 && record != 0xFFFFFFFFu) return record;
  if constexpr (L::is_dos)
    return 0;
  else
    return L::default_queued_record;
}

}  // namespace kolv
