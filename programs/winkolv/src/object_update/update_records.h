// The fields of an object's record and of its queued record that the update
// step and the routines of its module use, beside the shared ones of
// `core_services/object_record.h`.
#pragma once

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "session_win/queued_record.h"

namespace kolv {

namespace ObjectField {
inline constexpr u32 draw_threshold = 2;
inline constexpr u32 reach = 4;
inline constexpr u32 grade_flags = 6;
inline constexpr u32 action_param = 61;
inline constexpr u32 facing_words = 66;  // three words; +70 a target index while attacking
inline constexpr u32 saved_point_x = 80;
inline constexpr u32 saved_point_y = 82;
inline constexpr u32 shot_byte = 99;
inline constexpr u32 route_timer = 102;
inline constexpr u32 search_direction = 116;
inline constexpr u32 own_attack_rate = 117;
inline constexpr u32 attack_target = 118;
inline constexpr u32 group_report_byte = 119;
inline constexpr u32 attack_delay = 120;
inline constexpr u32 flags111 = 111;
inline constexpr u32 update_handler = 126;
inline constexpr u32 reaction_countdown = 151;
}  // namespace ObjectField

// Fields of a group's record beside those of `object_actions/group_record.h`.
namespace GroupField {
inline constexpr u32 attacker = 59;  // object index, 255 = none
inline constexpr u32 ends_hold = 61;
inline constexpr u32 report_byte = 62;
inline constexpr u32 attacker_copy = 68;
}  // namespace GroupField

// Bits of the object's flag bytes.
inline constexpr u8 side_holds = 0x10;            // `side_flags`
inline constexpr u8 side_no_map_item_trip = 0x08;  // `side_flags`
inline constexpr u8 side_no_path_restart = 0x40;  // `side_flags`
inline constexpr u8 not_moved = 0x08;             // `flags103`
inline constexpr u8 fires_at_saved_point = 0x20;  // `flags103`
inline constexpr u8 hold_flag = 0x80;             // `flags103`
inline constexpr u8 acts_first = 0x08;            // `flags98`

namespace QueuedRecord {
inline constexpr u32 phase = 4;
inline constexpr u32 range = 5;
inline constexpr u32 target_point_x = 14;
inline constexpr u32 target_point_y = 16;
inline constexpr u32 facing_mask = 18;
inline constexpr u32 hold_countdown = 20;
inline constexpr u32 facing = 21;
inline constexpr u32 path_flags = 23;
inline constexpr u32 readiness = 25;
inline constexpr u32 cycle = 26;
inline constexpr u32 cycle_timer = 27;
inline constexpr u32 attack_rate = 32;
inline constexpr u32 alert_countdown = 34;
inline constexpr u32 shot_byte = 35;
inline constexpr u32 fire_rate = 36;
inline constexpr u32 attack_kind = 37;
}  // namespace QueuedRecord

// Bits of `QueuedRecord::path_flags`.
inline constexpr u8 moving_along_path = 0x01;
inline constexpr u8 path_start_pending = 0x02;

// |a - b| of two 16-bit coordinates, as the game takes it: the difference
// negated when its sign bit is set (0x8000 stays 0x8000).
inline u16 distance16(u16 a, u16 b) {
  const u16 d = a - b;
  return (d & 0x8000) != 0 ? static_cast<u16>(-d) : d;
}

// The weapon's alert countdown after readying and after each shot.
inline constexpr u8 alert_ticks = 102;

}  // namespace kolv
