// The fields of map items, their descriptors and the spots bound to them, as
// far as the hit tests read them.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 MAP_ITEM_COUNT = 200;
inline constexpr u32 MAP_ITEM_RECORD_SIZE = 40;
inline constexpr u16 free_map_item = 0xFFFF;

namespace MapItem {
inline constexpr u32 x = 0;  // free_map_item = free slot
inline constexpr u32 y = 2;
inline constexpr u32 descriptor = 4;  // pointer into the descriptor table
inline constexpr u32 cached_region = 8;  // its territory record, -1 = not looked up yet
inline constexpr u32 flags = 13;
inline constexpr u32 marks = 26;  // bit 0: marked for the computer player's errands
inline constexpr u8 pointable = 0x50;  // either bit: the point tests take it
}  // namespace MapItem

inline constexpr u32 MAP_ITEM_DESCRIPTOR_SIZE = 25;

namespace MapItemDescriptor {
inline constexpr u32 size_code = 18;  // bits 0-1: 8, 16, 24 or 0 pixels
inline constexpr u32 box_width = 20;
inline constexpr u32 box_height = 21;
}  // namespace MapItemDescriptor

template <class L>
constexpr u32 map_item_record(u32 index) {
  return L::map_item_records + index * MAP_ITEM_RECORD_SIZE;
}

inline constexpr u32 SPOT_COUNT = 50;
inline constexpr u32 SPOT_RECORD_SIZE = 10;

namespace MapItemSpot {
inline constexpr u32 x = 0;  // 0xFFFF = free slot
inline constexpr u32 y = 2;
inline constexpr u32 item_index = 5;
}  // namespace MapItemSpot

}  // namespace kolv
