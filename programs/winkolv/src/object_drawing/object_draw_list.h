// The object draw lists: four blocks of 10,240 bytes, each a 12-byte header
// and 10-byte entries in rows of N, one row per recorded frame of a
// collapse.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 OBJECT_DRAW_LIST_SIZE = 0x2800;
inline constexpr u32 OBJECT_DRAW_LIST_HEADER_SIZE = 12;
inline constexpr u32 OBJECT_DRAW_LIST_ENTRY_SIZE = 10;

namespace ObjectDrawList {
inline constexpr u32 parts = 0;     // u16, N entries a row
inline constexpr u32 corner_x = 2;  // u16, again at +6
inline constexpr u32 corner_y = 4;  // u16, again at +8
inline constexpr u32 corner_x_again = 6;
inline constexpr u32 corner_y_again = 8;
inline constexpr u32 frames = 10;   // u8, again at +11
}  // namespace ObjectDrawList

// Whether the whole entry at `entry` lies among the entries of the list at
// `list`. A piece that lives longer than its list has rows records nothing
// past the list's end.
inline bool object_draw_list_holds(u32 list, u32 entry) {
  const u32 offset = entry - list;
  return offset >= OBJECT_DRAW_LIST_HEADER_SIZE && offset <= OBJECT_DRAW_LIST_SIZE - OBJECT_DRAW_LIST_ENTRY_SIZE;
}

}  // namespace kolv
