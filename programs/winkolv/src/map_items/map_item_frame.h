// The map items' pass of the frame: every item in use counts down, animates,
// pulses or burns its fuse, and when it lies in the view draws its underlay
// image and queues its sprites (plain, side-coloured with its surround, or
// a territory marker with its pole and cloth).
#pragma once

#include "layout/layout.h"

namespace kolv {

// The fields of a map item and its descriptor that the pass reads and writes.
namespace MapItemFrame {
inline constexpr u32 x = 0;           // u16; bit 15 set: the slot is free
inline constexpr u32 y = 2;           // u16
inline constexpr u32 descriptor = 4;  // u32 pointer to the item's descriptor
inline constexpr u32 flags = 13;      // bit 5: side-coloured, bits 1-4 its colour
inline constexpr u32 frame = 18;
inline constexpr u32 countdown = 31;
inline constexpr u32 frame_base = 33;
inline constexpr u32 step = 34;       // the lifetime of pulsing items
inline constexpr u32 fuse = 35;       // u16, 0 = no fuse
inline constexpr u32 ring_table = 37; // index into `ring_offset_tables`
inline constexpr u32 owner_side = 38;

inline constexpr u8 side_coloured = 0x20;
inline constexpr u8 endless_lifetime = 127;
inline constexpr u16 freed = 0xFFFF;

// Descriptor fields.
inline constexpr u32 descriptor_id = 0;  // u16, the item's base sprite
inline constexpr u32 height = 19;        // s8, drawn that far above the point
inline constexpr u32 underlay = 22;      // u16 image, 0xFFFF = none
inline constexpr u16 no_underlay = 0xFFFF;
}  // namespace MapItemFrame

// An entry of the sprite draw list as the pass writes it.
namespace MapItemSpriteEntry {
inline constexpr u32 x = 0;  // u16, relative to the view
inline constexpr u32 y = 2;
inline constexpr u32 sprite = 4;
inline constexpr u32 attribute_low = 6;
inline constexpr u32 attribute_high = 7;
inline constexpr u32 size = 8;
}  // namespace MapItemSpriteEntry

template <class L> void update_and_draw_map_items(CpuState& c);
template <class L> void update_and_draw_map_item(CpuState& c);
template <class L> void spawn_marker_hit_effect(CpuState& c);
template <class L> void cycle_pulsing_map_item(CpuState& c);
template <class L> void scale_impact_strength_at_point(CpuState& c);
template <class L> void tick_map_item_fuse(CpuState& c);

}  // namespace kolv
