// The trail sprites that shots leave on the map.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 SHOT_TRAIL_COUNT = 400;
inline constexpr u32 SHOT_TRAIL_RECORD_SIZE = 10;

// Field offsets of a trail record.
namespace ShotTrail {
inline constexpr u32 x = 0;  // 0xFFFF = free
inline constexpr u32 y = 2;
inline constexpr u32 frame = 4;      // s8: 0, 2, 4, 6 past the image base
inline constexpr u32 countdown = 5;  // s8: passes left on the frame
inline constexpr u32 delay = 6;      // passes before it shows
inline constexpr u32 flags = 7;      // bit 0: shaded
inline constexpr u32 shade = 8;
}  // namespace ShotTrail

template <class L>
constexpr u32 shot_trail_record(u32 i) {
  return L::shot_trail_table + i * SHOT_TRAIL_RECORD_SIZE;
}

template <class L>
void spawn_shot_trail(CpuState& c);
template <class L>
void find_free_shot_trail(CpuState& c);
template <class L>
void clear_shot_trail_table(CpuState& c);
template <class L>
void update_shot_trails(CpuState& c);

}  // namespace kolv
