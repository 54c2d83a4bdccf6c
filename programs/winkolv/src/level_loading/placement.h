// Placing an object taken from a build queue: the test of a site, the
// pointer image over the map and the grid of allowed cells round it.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Size of the footprint and of the boxes the occupancy tests take (pixels).
inline constexpr u32 placement_box_size = 32;
// The slot area at the side's start position: its width, and its height as
// the site test and as the pointer and the grid take it.
inline constexpr u32 slot_area_width = 144;
inline constexpr u32 slot_area_site_height = 144;
inline constexpr u32 slot_area_pointer_height = 160;
// The kind whose slot positions are not shifted.
inline constexpr u8 unshifted_placement_kind = 2;
inline constexpr u8 placing_nothing = 0x80;  // side_placing_type: bit 7 = none
inline constexpr u16 no_placement_site = 0xFFFF;

// The grid record's fields.
namespace PlacementGrid {
inline constexpr u32 view_x = 0;
inline constexpr u32 view_y = 2;
inline constexpr u32 cells = 4;
inline constexpr u32 marker_drawn = 5;
inline constexpr u32 pointer_x = 6;
inline constexpr u32 spacing = 8;
inline constexpr u32 pointer_y = 10;
}  // namespace PlacementGrid

// The position of slot `slot` of the slot area: the table's entry, shifted
// for every kind but one, from the area's corner (16-bit arithmetic).
template <class L>
void slot_position(CpuState& c, u16 slot, u16& x, u16& y) {
  constexpr u16 shifted_dx = 2, shifted_dy = 8;
  const u32 entry = L::placement_slot_offsets + 4u * slot;
  x = recomp::rd16(c, entry);
  y = recomp::rd16(c, entry + 2);
  if (recomp::get(c, L::placement_kind) != unshifted_placement_kind) {
    x = static_cast<u16>(x - shifted_dx);
    y = static_cast<u16>(y - shifted_dy);
  }
  x = static_cast<u16>(x + recomp::get(c, L::slot_area_corner_x));
  y = static_cast<u16>(y + recomp::get(c, L::slot_area_corner_y));
}

template <class L> void select_placement_slot(CpuState& c);
template <class L> void object_in_box(CpuState& c);
template <class L> void structure_in_box(CpuState& c);
template <class L> void check_placement_site(CpuState& c);
template <class L> void update_placement_pointer(CpuState& c);
template <class L> void draw_placement_grid(CpuState& c);

}  // namespace kolv
