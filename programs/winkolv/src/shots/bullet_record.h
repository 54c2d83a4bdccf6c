// The bullets' names for the fields of the 28-byte records that bullets and
// line shots share (effects/line_shots.h lays the record out).
#pragma once

#include "effects/line_shots.h"

namespace kolv {

inline constexpr u32 BULLET_COUNT = line_shot_records;
inline constexpr u32 BULLET_RECORD_SIZE = LineShotRecord::size;

namespace Bullet {
inline constexpr u32 x = LineShotRecord::x;  // 0xFFFF = free
inline constexpr u32 y = LineShotRecord::y;
inline constexpr u32 side_colour = LineShotRecord::owner;
inline constexpr u32 flight_level = LineShotRecord::level;
inline constexpr u32 origin_x = LineShotRecord::start_x;
inline constexpr u32 origin_y = LineShotRecord::start_y;
inline constexpr u32 damage = LineShotRecord::shooter_value;
inline constexpr u32 range = LineShotRecord::range;
inline constexpr u32 speed = LineShotRecord::speed;
inline constexpr u32 shooter_index = LineShotRecord::target_index;
inline constexpr u32 y_step = LineShotRecord::y_step;
inline constexpr u32 step_kind = LineShotRecord::step_index;
inline constexpr u32 remaining = LineShotRecord::steps_left;
inline constexpr u32 major = LineShotRecord::err_add;
inline constexpr u32 error = LineShotRecord::error;
inline constexpr u32 minor = LineShotRecord::err_sub;
inline constexpr u32 direction = LineShotRecord::direction;
inline constexpr u32 frame = LineShotRecord::phase;
inline constexpr u32 flags = LineShotRecord::direction_valid;  // bit 0: drawn as a sprite
}  // namespace Bullet

template <class L>
constexpr u32 bullet_record(u32 i) {
  return L::bullet_table + i * BULLET_RECORD_SIZE;
}

}  // namespace kolv
