// The territory record of the level (30 bytes): its tile rectangle, owner,
// target tile and marker flags.
#pragma once

#include "layout/layout.h"

namespace kolv {

namespace Region {
inline constexpr u32 left = 0;  // 0xFFFF = free record
inline constexpr u32 top = 2;
inline constexpr u32 right = 4;   // the column just past the territory
inline constexpr u32 bottom = 6;  // the row just past it
inline constexpr u32 owner = 8;   // side 0-3, `no_region_owner` = none
inline constexpr u32 side_strength = 10;  // u16 per side 0-3: +10, +12, +14, +16
inline constexpr u32 target_x = 18;
inline constexpr u32 target_y = 19;
inline constexpr u32 flags = 24;
}  // namespace Region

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
