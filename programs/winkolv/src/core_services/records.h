// Record layouts that the core services share: object records, group
// records and their fields.
#pragma once

#include "layout/layout.h"

namespace kolv {

using recomp::i16;
using recomp::i32;
using recomp::i8;

inline constexpr u32 object_record_size = 184;
inline constexpr u32 group_record_size = 72;
inline constexpr u32 group_member_slots = 21;  // bytes +19 to +39

// ObjectRecord fields.
namespace object_field {
inline constexpr u32 terrain_table = 24;
inline constexpr u32 x = 44;
inline constexpr u32 y = 46;
inline constexpr u32 kind = 48;
inline constexpr u32 side_flags = 49;
inline constexpr u32 state = 53;
inline constexpr u32 group_link = 92;
inline constexpr u32 group_index = 93;
inline constexpr u32 follow_point_routine = 95;
inline constexpr u32 flags103 = 103;
inline constexpr u32 mode = 121;
inline constexpr u32 image_number = 163;
inline constexpr u32 flags177 = 177;
}  // namespace object_field

// GroupRecord fields.
namespace group_field {
inline constexpr u32 flags = 9;
inline constexpr u32 countdown = 16;
inline constexpr u32 first_member = 19;
inline constexpr u32 busy = 58;
}  // namespace group_field

inline constexpr u8 no_group = 255;
inline constexpr u8 empty_member = 255;

// The record of the object with 0-based index `index`.
template <class L>
constexpr u32 object_record(u32 index) {
  return L::object_table + index * object_record_size;
}

// The group record of group `index` (computed in 32 bits, as the game does,
// for any index).
template <class L>
constexpr u32 group_record(u32 index) {
  return L::group_table + index * group_record_size;
}

}  // namespace kolv
