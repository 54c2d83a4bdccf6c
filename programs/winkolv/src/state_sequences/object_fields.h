// The object record's fields as the second family of state handlers uses
// them (byte offsets into the 184-byte record).
#pragma once

#include "layout/layout.h"

namespace kolv::ObjectField {

inline constexpr u32 skill_level = 2;
inline constexpr u32 sight_range = 4;
inline constexpr u32 queued_record = 8;
inline constexpr u32 level_table = 24;
inline constexpr u32 pass_table = 28;
inline constexpr u32 ring_link = 36;
inline constexpr u32 x = 44;
inline constexpr u32 y = 46;
inline constexpr u32 kind = 48;
inline constexpr u32 side_flags = 49;
inline constexpr u32 frame_counter = 50;
inline constexpr u32 state = 53;
inline constexpr u32 slot_index = 54;
inline constexpr u32 coarse_cell = 56;
inline constexpr u32 direction = 57;
inline constexpr u32 group_link = 92;
inline constexpr u32 group_index = 93;
inline constexpr u32 level = 97;
inline constexpr u32 mode = 121;
inline constexpr u32 loop_repeats = 123;
inline constexpr u32 ring_flags = 123;
inline constexpr u32 state_countdown = 125;
inline constexpr u32 state_param = 127;
inline constexpr u32 ring_counter = 132;
inline constexpr u32 next_state = 133;
inline constexpr u32 turn_direction = 134;
inline constexpr u32 flags135 = 135;
inline constexpr u32 saved_kind = 138;
inline constexpr u32 announced_mode = 139;
inline constexpr u32 shots_left = 149;
inline constexpr u32 item_link = 175;

inline constexpr u32 record_size = 184;
inline constexpr u8 stands_for_group = 255;

}  // namespace kolv::ObjectField

// The group record's fields (72-byte records): the member slots hold 0-based
// object indexes, 255 for an empty slot.
namespace kolv::GroupField {

inline constexpr u32 member_slots = 19;
inline constexpr u32 slot_count = 21;
inline constexpr u32 item_pointer = 52;
inline constexpr u32 record_size = 72;
inline constexpr u8 empty_slot = 255;
inline constexpr u8 no_group = 255;  // an object's group index

}  // namespace kolv::GroupField
