// The effect records: the table, spawning from the parameter block, the
// free-record search and the clearing at level set-up.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One effect: a point in a small 3-D space around its origin on the map.
struct EffectRecord {
  static constexpr u32 size = 44;
  static constexpr u32 x = 0;  // -1000: the record is free
  static constexpr u32 y = 2;
  static constexpr u32 z = 4;  // negative: above the ground
  static constexpr u32 origin_x = 6;
  static constexpr u32 origin_y = 8;
  static constexpr u32 vx = 10;
  static constexpr u32 vy = 11;
  static constexpr u32 vz = 12;  // positive: downward
  static constexpr u32 period = 13;
  static constexpr u32 period_count = 14;
  static constexpr u32 colour = 15;
  static constexpr u32 anim_count = 16;
  static constexpr u32 anim_delay = 17;
  static constexpr u32 lifetime = 18;
  static constexpr u32 end_routine = 20;
  static constexpr u32 flags = 24;
  static constexpr u32 frame = 25;
  static constexpr u32 last_frame = 26;
  static constexpr u32 draw_flags = 27;
  static constexpr u32 image = 28;
  static constexpr u32 phase = 30;
  static constexpr u32 phase_step = 32;
  static constexpr u32 list_parts = 34;
  static constexpr u32 list_frames = 35;
  static constexpr u32 list_entry = 36;
  static constexpr u32 list_header = 40;
};
inline constexpr u16 effect_free = 0xFC18;  // -1000
inline constexpr u32 effect_table_records = 2000;

template <class L> void spawn_effects(CpuState& c);
template <class L> void find_free_effect_record(CpuState& c);
template <class L> void clear_effect_table(CpuState& c);

}  // namespace kolv
