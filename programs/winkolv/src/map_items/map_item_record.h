// The map item record (40 bytes), its kind descriptor (25 bytes) and the
// mark record (6 bytes), as the map item code reads and writes them. The
// fields the hit tests read are named in object_geometry/map_item_record.h;
// this header adds the rest under the same namespaces.
#pragma once

#include "object_geometry/map_item_record.h"

namespace kolv {

namespace MapItem {
inline constexpr u32 region = cached_region;  // u32: its territory record, -1 = none looked up
inline constexpr u32 block = 12;              // u8: (y >> 7) * 16 + (x >> 7)
inline constexpr u32 property_14 = 14;
inline constexpr u32 property_15 = 15;
inline constexpr u32 property_16 = 16;
inline constexpr u32 property_17 = 17;
inline constexpr u32 frame = 18;              // u8: animation frame, 0 at creation
inline constexpr u32 set_up = 19;             // u8: 1, 0 or 15 by kind
inline constexpr u32 saved_terrain = 20;      // u8: the layer-2 cell under the item before the stamp
inline constexpr u32 property_24 = 24;
inline constexpr u32 property_25 = 25;
inline constexpr u32 enclosure = marks;       // u8: bit 0 set when its point lies in a closed area
inline constexpr u32 property_27 = 27;
inline constexpr u32 property_28 = 28;
inline constexpr u32 property_29 = 29;
inline constexpr u32 property_30 = 30;
inline constexpr u32 countdown = 31;
inline constexpr u32 frame_base = 33;         // u8: added to the frame for the sprite number
inline constexpr u32 step = 34;               // u8: 1 opens, 0xFF closes, 0 stands; a pulse's lifetime
inline constexpr u32 fuse = 35;               // u16: cleared whenever the slot is taken
inline constexpr u32 ring_index = 37;
inline constexpr u32 owner_side = 38;
inline constexpr u32 property_39 = 39;
}  // namespace MapItem

// Bits of `MapItem::flags`.
inline constexpr u8 map_item_claimed = 0x01;
inline constexpr u8 map_item_parameter_group = 0x70;  // kinds whose properties come from the parameter words
inline constexpr u8 map_item_selectable_or_stamped = 0x40;
inline constexpr u8 map_item_default_kind = 0x80;
// Bit of `MapItem::enclosure`.
inline constexpr u8 map_item_enclosed = 0x01;
// The x word's bit that marks a free slot in most scans.
inline constexpr u16 map_item_free_bit = 0x8000;

namespace MapItemDescriptor {
inline constexpr u32 id = 0;      // u16: the base sprite number
inline constexpr u32 name = 2;    // the kind's name
inline constexpr u32 flags = size_code;
inline constexpr u32 height = 19;     // s8
inline constexpr u32 underlay = 22;   // u16, 0xFFFF = none
}  // namespace MapItemDescriptor

// Bits of `MapItemDescriptor::flags`.
inline constexpr u8 map_item_box_code = 0x03;       // hit box (code + 1) * 8 pixels
inline constexpr u8 map_item_stamp_lower = 0x02;    // with the stamp bit: one tile further down
inline constexpr u8 map_item_stamps_terrain = 0x04;
inline constexpr u8 map_item_selectable = 0x10;
inline constexpr u8 map_item_shows_label = 0x20;

template <class L>
constexpr u32 map_item_descriptor(u32 kind) {
  return L::map_item_descriptors + kind * MAP_ITEM_DESCRIPTOR_SIZE;
}

inline constexpr u32 MAP_ITEM_TABLE_SIZE = MAP_ITEM_COUNT * MAP_ITEM_RECORD_SIZE;

// The per-block index of the map items: 256 lists of 32 slot numbers, then
// the 256 counts.
inline constexpr u32 MAP_ITEM_BLOCK_COUNT = 256;
inline constexpr u32 MAP_ITEM_BLOCK_LIST_SIZE = 32;

inline constexpr u32 MARK_COUNT = 50;
inline constexpr u32 MARK_RECORD_SIZE = 6;

namespace Mark {
inline constexpr u32 x = 0;  // s16: 0 = free record, negative = mirrored at the magnitude
inline constexpr u32 y = 2;
inline constexpr u32 side = 4;  // u8: index into the player type handlers
}  // namespace Mark

}  // namespace kolv
