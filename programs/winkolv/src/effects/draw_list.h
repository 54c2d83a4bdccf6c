// The sprite draw list: entries added during a frame, sorted by their y on
// the view and drawn through the display driver's slots.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One entry of the list.
struct SpriteDrawEntry {
  static constexpr u32 size = 8;
  static constexpr u32 x = 0;
  static constexpr u32 y = 2;
  static constexpr u32 image = 4;  // of a composite entry: its first part's offset in the part area
  static constexpr u32 attributes = 6;
};
inline constexpr u16 composite_entry = 0xFFFF;
inline constexpr u32 sprite_draw_list_entries = 400;

// One part of a composite entry.
struct SpriteDrawPart {
  static constexpr u32 size = 16;
  static constexpr u32 x = 0;
  static constexpr u32 y = 2;
  static constexpr u32 image = 4;
  static constexpr u32 colour = 6;
  static constexpr u32 flags = 7;
  static constexpr u32 height = 8;
  static constexpr u32 blend = 9;
  static constexpr u32 top_line = 10;
  static constexpr u32 bottom_line = 12;
  static constexpr u32 y_offset = 14;
};
namespace part_flags {
inline constexpr u8 last = 0x01;
inline constexpr u8 bottom_from_height = 0x02;
inline constexpr u8 top_line = 0x04;
inline constexpr u8 bottom_line = 0x08;
inline constexpr u8 blended = 0x10;
inline constexpr u8 y_offset = 0x20;
inline constexpr u8 restore_bottom = 0x40;
}  // namespace part_flags
inline constexpr u8 shaded_part = 0x80;  // in the colour byte
inline constexpr u8 plain_sprite = 0x80;  // in the attribute word's low byte

// Byte offsets of the display driver's drawing slots that the draw uses.
namespace driver_slot {
inline constexpr u32 draw_image = 0;
inline constexpr u32 draw_image_alt = 4;
inline constexpr u32 draw_image_shaded = 28;
}  // namespace driver_slot

template <class L> void add_sprite_to_draw_list(CpuState& c);
template <class L> void sort_sprite_draw_list(CpuState& c);
template <class L> void sort_sprite_draw_list_range(CpuState& c);
template <class L> void draw_sprite_draw_list(CpuState& c);

}  // namespace kolv
