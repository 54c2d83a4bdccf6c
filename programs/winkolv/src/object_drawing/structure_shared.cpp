// A structure's territory is owned when its owner is one of the four sides.
// A countdown of CX seconds shows as M:SS at an offset from the structure's
// corner; the seconds of work left are the work over the rate (the steps
// still needed) over the 17 steps of a second.
#include "object_drawing/structure_shared.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;

namespace {

constexpr u32 SECONDS_PER_MINUTE = 60;
constexpr u32 STEPS_PER_SECOND = 17;

}  // namespace

template <class L>
void structure_region_is_owned(CpuState& c) {
  recomp::function_entry(c, L::structure_region_is_owned);
  recomp::set_compare_flags(c, structure_side(c, c.ebp), no_side, 1);
  recomp::guest_return(c);
}

template <class L>
void draw_countdown_text(CpuState& c) {
  constexpr recomp::Routine self = L::draw_countdown_text;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  push32(c, c.eax);
  push32(c, c.ebx);
  // An 8-bit division: a quotient too wide for AL keeps its low bits.
  recomp::set_ax(c, recomp::cx(c));
  recomp::divide_u8(c, SECONDS_PER_MINUTE);
  put(c, L::countdown_minutes, recomp::al(c));
  put(c, L::countdown_seconds, recomp::ah(c));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_ax(c, recomp::ax(c) + rd16(c, c.ebp + StructureRecord::x) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, c.ebp + StructureRecord::y) - get(c, L::camera_y));
  GUEST_CALL(c, L::draw_minutes_seconds_text, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void production_seconds_left(CpuState& c) {
  constexpr recomp::Routine self = L::production_seconds_left;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.esi);
  GUEST_CALL(c, L::percent_of_capacity, recomp::return_point(self, 1));
  c.edx = 0;
  const i32 work = static_cast<i32>(rd32(c, c.ebp + StructureRecord::work_left));
  // Negative work left has no steps to go (the game's division would fault).
  if (c.eax != 0 && work >= 0) {
    c.ebx = c.eax;
    c.eax = static_cast<u32>(work);
    recomp::divide_u32(c, c.ebx);
    c.edx = 0;
    recomp::divide_u32(c, STEPS_PER_SECOND);
    c.edx = c.eax;
  }
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(structure_region_is_owned)
KOLV_FOR_BOTH_RELEASES(draw_countdown_text)
KOLV_FOR_BOTH_RELEASES(production_seconds_left)

}  // namespace kolv
