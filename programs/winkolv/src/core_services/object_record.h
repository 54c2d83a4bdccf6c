// The layout of an object's record in the object table: 240 records of 184
// bytes, named by 1-based ids (0 = no object).
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 OBJECT_COUNT = 240;
inline constexpr u32 OBJECT_RECORD_SIZE = 184;

// Field offsets of an object's record.
namespace ObjectRecord {
inline constexpr u32 flags0 = 0;
inline constexpr u32 type_index = 7;
inline constexpr u32 queued_record = 8;  // pointer; 0 or -1 = none
inline constexpr u32 group_path = 12;
inline constexpr u32 action_pointer = 16;  // pointer to the byte whose bits 0-6 are the action code
inline constexpr u32 own_path = 20;
inline constexpr u32 terrain_table = 24;
inline constexpr u32 step_table = 28;
inline constexpr u32 structure_ptr = 40;  // pointer, or target_none
inline constexpr u32 x = 44;
inline constexpr u32 y = 46;
inline constexpr u32 kind = 48;
inline constexpr u32 side_flags = 49;  // bits 0-1 side, bit 2 present on the map
inline constexpr u32 frame_counter = 50;
inline constexpr u32 state = 53;
inline constexpr u32 slot_index = 54;  // the claimed map item
inline constexpr u32 coarse_cell = 56;
inline constexpr u32 direction = 57;  // 0-7, 0 = up, clockwise
inline constexpr u32 step_counter = 60;  // s8: frames or steps left in the current step
inline constexpr u32 linked_object_offset = 80;  // u16 byte offset in the object table
inline constexpr u32 action_sequence = 90;       // s8
inline constexpr u32 group_link = 92;
inline constexpr u32 group_index = 93;  // no_group = none
inline constexpr u32 follow_point_routine = 95;
inline constexpr u32 flags98 = 98;
inline constexpr u32 flags103 = 103;
inline constexpr u32 mode = 121;
inline constexpr u32 time_estimate_a = 127;
inline constexpr u32 time_estimate_b = 132;
inline constexpr u32 flags135 = 135;
inline constexpr u32 announced_mode = 139;
inline constexpr u32 target_hold = 150;  // 255 = holds a target, 254 = blocked
inline constexpr u32 group_value = 149;
inline constexpr u32 flags152 = 152;
inline constexpr u32 image_number = 163;
inline constexpr u32 not_selectable = 165;
inline constexpr u32 flags177 = 177;
}  // namespace ObjectRecord

// Side bits and flags of `ObjectRecord::side_flags`.
inline constexpr u8 side_mask = 3;
inline constexpr u8 present_on_map = 4;

// The side of the object at `object`.
inline u8 object_side(CpuState& c, u32 object) { return recomp::rd8(c, object + ObjectRecord::side_flags) & side_mask; }

inline constexpr u8 no_group = 255;

// The record of object `id` (1 to 240) as the game forms it: the 16-bit
// product of the id and the record size, plus the table base, less one record.
template <class L>
constexpr u32 object_record_of(u16 id) {
  return L::object_table + static_cast<u16>(id * OBJECT_RECORD_SIZE) - OBJECT_RECORD_SIZE;
}

// The record of the object with 0-based index `index`, as the tables that
// hold indexes lead to it (a group's members, the subject of a selection).
template <class L>
constexpr u32 object_record(u32 index) {
  return L::object_table + index * OBJECT_RECORD_SIZE;
}

}  // namespace kolv
