// The layout of a group's record: 240 records of 72 bytes, indexed by an
// object's group index.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 GROUP_COUNT = 240;
inline constexpr u32 GROUP_RECORD_SIZE = 72;
inline constexpr u32 GROUP_MEMBER_SLOTS = 21;

namespace GroupRecord {
inline constexpr u32 type_record = 0;         // pointer to the group's type parameters
inline constexpr u32 source_type_record = 4;  // type pointer of the group the founder came from
inline constexpr u32 flags = 9;          // bit 1: the group is selected
inline constexpr u32 formation_heading = 10;  // u16
inline constexpr u32 ai_record = 12;          // u32, -1 = none
inline constexpr u32 countdown = 16;
inline constexpr u32 direction = 17;     // the facing members take over
inline constexpr u32 member_count = 18;  // signed
inline constexpr u32 first_member = 19;  // 0-based object index, 255 = empty
inline constexpr u32 busy = 58;
inline constexpr u32 target_set = 58;        // the group has a point to hold
inline constexpr u32 target_object = 59;     // object index the group is engaged with, 255 = none
inline constexpr u32 last_x = 40;
inline constexpr u32 last_y = 42;
inline constexpr u32 engage_countdown = 61;  // non-zero: the group neither reacts nor pursues
inline constexpr u32 form_delay = 63;        // no formation place while non-zero
inline constexpr u32 byte64 = 64;
inline constexpr u32 hold_countdown = 66;    // ticks before the next accuracy raise
inline constexpr u32 accuracy_raises = 67;   // 0..2
inline constexpr u32 last_attacker = 68;     // object index
}  // namespace GroupRecord

inline constexpr u8 group_moves_as_one = 1;
inline constexpr u8 group_selected = 2;
inline constexpr u8 group_members_stepping = 0x10;
inline constexpr u8 group_member_left = 0x40;
inline constexpr u8 leader_link = 255;  // ObjectRecord::group_link of a group's leader
inline constexpr u32 LAST_MEMBER_SLOT = GROUP_MEMBER_SLOTS - 1;
inline constexpr u8 empty_member = 255;

// The group record of group `index` (computed in 32 bits, as the game does,
// for any index).
template <class L>
constexpr u32 group_record(u32 index) {
  return L::group_table + index * GROUP_RECORD_SIZE;
}

}  // namespace kolv
