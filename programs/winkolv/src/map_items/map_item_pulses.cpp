// Map items with a timed behaviour of their own. Pulsing items run a cycle
// of four or six frames; each time it wraps they may leave a map mark, strike
// the ground around them with an impact of their side (weaker on a
// structure or in a map area) and use up part of their lifetime, and when it
// runs out they disappear and leave a mark. Fused items count their fuse
// down every frame and explode with a tile impact when it burns out.
#include <algorithm>

#include "map_items/map_item_frame.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::pop_all_registers;
using recomp::push32;
using recomp::push_all_registers;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

namespace F = MapItemFrame;

constexpr u8 SIX_FRAME_CYCLE = 6;
constexpr u8 FOUR_FRAME_MASK = 3;
constexpr u8 LIFETIME_PER_PULSE = 8;
constexpr u8 PULSE_ACTIVE = 255;
constexpr u32 FUSE_IMPACT_STRENGTH = 80;
constexpr u32 PERCENT = 100;

template <class L>
bool has_six_frames(u16 id) {
  const u16 ids[] = {L::six_frame_pulse_id_1, L::six_frame_pulse_id_2, L::six_frame_pulse_id_3};
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

template <class L>
void cycle_pulsing_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::cycle_pulsing_map_item;
  recomp::function_entry(c, self);
  const u32 item = c.esi;
  const u16 id = static_cast<u16>(c.eax);
  u8 frame = static_cast<u8>(rd8(c, item + F::frame) + 1);
  if (has_six_frames<L>(id)) {
    if (frame < SIX_FRAME_CYCLE) {
      wr8(c, item + F::frame, frame);
      return recomp::guest_return(c);
    }
    frame = 0;
  } else {
    frame &= FOUR_FRAME_MASK;
  }
  wr8(c, item + F::frame, frame);
  if (frame != 0) return recomp::guest_return(c);

  push32(c, c.esi);
  push32(c, c.edi);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  const u16 x = rd16(c, item + F::x), y = rd16(c, item + F::y);
  if ((c.eax & 7) == 7) {
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::add_map_mark, return_point(self, 2));
  }
  put(c, L::impact_owner_side, rd8(c, item + F::owner_side));
  put(c, L::pulse_impact_flag, PULSE_ACTIVE);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_dl(c, get(c, L::pulse_strength));
  GUEST_CALL(c, L::scale_impact_strength_at_point, return_point(self, 3));
  GUEST_CALL(c, L::apply_area_impact_at_point, return_point(self, 4));
  put(c, L::area_impact_flag, 0);
  put(c, L::pulse_impact_flag, 0);

  const u8 lifetime = rd8(c, item + F::step);
  if (lifetime != F::endless_lifetime) {
    const u8 left = static_cast<u8>(lifetime - LIFETIME_PER_PULSE);
    wr8(c, item + F::step, left);
    if (left & 0x80) {
      const u16 last_x = rd16(c, item + F::x), last_y = rd16(c, item + F::y);
      wr16(c, item + F::x, F::freed);
      recomp::set_ax(c, last_x);
      recomp::set_bx(c, last_y);
      GUEST_CALL(c, L::add_map_mark, return_point(self, 5));
    }
  }
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.eax &= 0xFFFF;
  recomp::guest_return(c);
}

template <class L>
void scale_impact_strength_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::scale_impact_strength_at_point;
  recomp::function_entry(c, self);
  const u32 point_x = c.eax, point_y = c.ebx;
  push_all_registers(c);
  put(c, L::structure_state_filter, 1);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  put(c, L::structure_state_filter, 0);
  bool inside = c.cf;
  if (!inside) {
    // The structure scan leaves its own values in the registers: the area
    // scan is given the point again.
    c.eax = point_x;
    c.ebx = point_y;
    GUEST_CALL(c, L::find_area_at_point, return_point(self, 2));
    inside = c.cf;
  }
  pop_all_registers(c);
  if (!inside) return recomp::guest_return(c);
  const u32 saved_eax = c.eax, saved_ebx = c.ebx;
  c.eax = (c.edx & 0xFF) * get(c, L::structure_area_damage_percent);
  c.edx = 0;
  recomp::divide_u16(c, PERCENT);
  const u32 scaled = std::max<u32>(c.eax & 0xFFFF, 1);
  c.eax = saved_eax;
  c.ebx = saved_ebx;
  c.edx = scaled;
  recomp::guest_return(c);
}

template <class L>
void tick_map_item_fuse(CpuState& c) {
  constexpr recomp::Routine self = L::tick_map_item_fuse;
  recomp::function_entry(c, self);
  const u32 item = c.esi;
  const u16 fuse = rd16(c, item + F::fuse);
  if (fuse != 0) wr16(c, item + F::fuse, static_cast<u16>(fuse - 1));
  if (fuse != 1) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  push_all_registers(c);
  recomp::set_ax(c, static_cast<u16>(rd16(c, item + F::x) + 1));
  recomp::set_bx(c, static_cast<u16>(rd16(c, item + F::y) + 1));
  put(c, L::fuse_impact_flag, 1);
  put(c, L::fuse_tile_impact_flag, 1);
  c.edx = FUSE_IMPACT_STRENGTH;
  GUEST_CALL(c, L::apply_impact_to_tile, return_point(self, 1));
  put(c, L::fuse_impact_flag, 0);
  put(c, L::fuse_tile_impact_flag, 0);
  wr16(c, item + F::x, F::freed);
  pop_all_registers(c);
  c.cf = true;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(cycle_pulsing_map_item)
KOLV_FOR_BOTH_RELEASES(scale_impact_strength_at_point)
KOLV_FOR_BOTH_RELEASES(tick_map_item_fuse)

}  // namespace kolv
