// Helpers of the structure handlers and their parts: drawing an image
// through the display driver, the pool threshold of the lamps and cycles,
// the owner's player-type routine.
#pragma once

#include "effects/draw_list.h"
#include "object_drawing/structure_fields.h"

namespace kolv::structure_drawing {

// Draws image `image` at the screen point (x, y) through the driver's
// first slot, every register saved around the call.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u32 image, u16 x, u16 y, u32 return_address) {
  recomp::push_all_registers(c);
  recomp::set_cx(c, image);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table + driver_slot::draw_image),
                                             return_address),
                 false);
  recomp::pop_all_registers(c);
  return true;
}

// One fifth of a 16-bit value, through the divide helper (EAX and EDX kept).
inline u16 fifth(CpuState& c, u16 value) {
  const u32 eax = c.eax;
  const u32 edx = c.edx;
  c.eax = value;
  c.edx = 0;
  recomp::divide_u16(c, 5);
  const u16 q = recomp::ax(c);
  c.eax = eax;
  c.edx = edx;
  return q;
}

// The pool test of the parts: the current value lies above the full value
// less k fifths of it (k = 3: above about two fifths, k = 4: one fifth).
inline bool pool_above_threshold(CpuState& c, u32 structure, u16 k) {
  const u16 full = recomp::rd16(c, structure + StructureRecord::pool_full);
  const u16 threshold = static_cast<u16>(full - k * fifth(c, full));
  return recomp::rd16(c, structure + StructureRecord::pool_current) > threshold;
}

// A screen position of a structure in view: at most the view's width and
// height, above the margins (signed 16-bit compares).
template <class L>
bool in_view(CpuState& c, u16 x, u16 y, i16 left_margin, i16 top_margin) {
  const i16 sx = static_cast<i16>(x);
  const i16 sy = static_cast<i16>(y);
  return sx <= static_cast<i16>(recomp::get(c, L::view_width)) && sy <= static_cast<i16>(recomp::get(c, L::view_height)) &&
         sx > left_margin && sy > top_margin;
}

// Calls the player-type routine of the owner side's player type with EBX =
// the type, EAX and EBX saved around it; returns the EBX it came back with
// in `returned_ebx`.
template <class L>
[[nodiscard]] bool call_player_type_routine(CpuState& c, u8 owner, u32 return_address, u32& returned_ebx) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  c.ebx = recomp::rd8(c, L::side_player_type + owner);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, recomp::rd32(c, L::player_routine_table + 4 * c.ebx), return_address),
                 false);
  returned_ebx = c.ebx;
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  return true;
}

// The (powered, unpowered) image of a structure's pair for the level's
// world type.
template <class L>
u16 pair_image(CpuState& c, u32 table, bool unpowered) {
  return recomp::rd16(c, table + 4u * recomp::get(c, L::structure_image_set) + (unpowered ? 2u : 0u));
}

}  // namespace kolv::structure_drawing
