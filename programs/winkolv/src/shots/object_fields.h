// The fields of an object's record that its weapons use, and its queued
// record as the game's code reaches it.
#pragma once

#include "core_services/object_record.h"
#include "layout/layout.h"
#include "object_orders/target_references.h"
#include "session_win/queued_record.h"

namespace kolv {

namespace Weapon {
inline constexpr u32 skill = 2;
inline constexpr u32 terrain_cell = 16;  // pointer to its layer-2 map byte
inline constexpr u32 facing_aim_x = 66;
inline constexpr u32 facing_aim_y = 68;
inline constexpr u32 facing_third = 70;
inline constexpr u32 target_reference = 80;  // u16 tag or offset, then u16 x, u16 y
inline constexpr u32 target_point_x = 82;
inline constexpr u32 target_point_y = 84;
inline constexpr u32 shot_damage = 99;
inline constexpr u32 weapon_range = 113;
inline constexpr u32 fire_rate = 117;
inline constexpr u32 shot_speed = 118;
inline constexpr u32 fire_countdown = 120;
inline constexpr u32 weapon_kind = 139;
inline constexpr u32 blocked_shot_count = 154;
inline constexpr u32 attack_given_up = 155;
inline constexpr u32 volley_counter = 176;
}  // namespace Weapon

namespace QueuedWeapon {
inline constexpr u32 range = 5;
inline constexpr u32 damage = 6;
inline constexpr u32 target_x = 14;  // or a reference tag
inline constexpr u32 target_y = 16;
inline constexpr u32 hit_rule = 25;  // 3: direct hits may strike it
inline constexpr u32 fire_reload = 32;
inline constexpr u32 range_copy = 39;
}  // namespace QueuedWeapon

inline constexpr bool is_missing_record(u32 pointer) { return pointer == 0 || pointer == 0xFFFFFFFFu; }

}  // namespace kolv
