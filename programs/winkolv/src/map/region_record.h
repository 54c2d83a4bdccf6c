// The territory record of the level (30 bytes): its tile rectangle, owner,
// target tile, flags, the sides' strengths and the computer player's marks.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 REGION_COUNT = 64;
inline constexpr u32 REGION_RECORD_SIZE = 30;

namespace Region {
inline constexpr u32 left = 0;  // 0xFFFF (any value with bit 15 set) = free record
inline constexpr u32 top = 2;
inline constexpr u32 right = 4;   // the column just past the territory
inline constexpr u32 bottom = 6;  // the row just past it
inline constexpr u32 owner = 8;   // side 0-3, `no_region_owner` = none
inline constexpr u32 threat = 9;  // compared with 32 by the intruder attack
inline constexpr u32 side_strength = 10;  // four u16, side 0 first
inline constexpr u32 target_tile_x = 18;  // u8, tiles of 16 pixels
inline constexpr u32 target_tile_y = 19;
inline constexpr u32 spare_group = 20;    // group index, 255 = none
inline constexpr u32 marked_target = 21;  // u8: object index of the last shooter, 255 = none
inline constexpr u32 capture_timer = 22;  // u16, signed: counts down after a change of hands
inline constexpr u32 flags24 = 24;
inline constexpr u32 worth = 25;  // s32, unaligned
inline constexpr u32 mark = 29;   // bit 0: marked
}  // namespace Region

// Bits of `Region::flags24`.
inline constexpr u8 region_flag_bit0 = 0x01;
inline constexpr u8 region_home = 0x02;          // sends to side 1's home point
inline constexpr u8 region_items_allowed = 0x10;
inline constexpr u8 region_no_mode_one = 0x20;
inline constexpr u8 region_valued_units = 0x40;

inline constexpr u8 no_region_owner = 4;

template <class L>
constexpr u32 region_record(u32 index) {
  return L::region_table + index * L::region_record_size;
}

// A territory's marker (six bytes): its point, code and animation phase.
namespace Marker {
inline constexpr u32 x = 0;  // 0xFFFF = free slot
inline constexpr u32 y = 2;
inline constexpr u32 code = 4;
inline constexpr u32 phase = 5;
}  // namespace Marker
inline constexpr u32 MARKER_SIZE = 6;

template <class L>
constexpr u32 region_marker(u32 slot) {
  return L::region_markers + slot * MARKER_SIZE;
}

}  // namespace kolv
