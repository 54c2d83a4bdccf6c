// The countdown label of a structure at EBP, at the offset AX, BX from its
// top-left corner: the whole seconds of work left at its current rate as
// minutes and seconds, or the placeholder "*:**" when the rate is 0.
#include "object_drawing/structure_countdown.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::return_point;

namespace {

constexpr char placeholder[] = "*:**";

}  // namespace

template <class L>
void draw_structure_countdown_label(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_countdown_label;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::percent_of_capacity, return_point(self, 1));
  if (c.eax != 0) {
    GUEST_CALL(c, L::production_seconds_left, return_point(self, 2));
    c.ecx = c.edx;
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    GUEST_CALL(c, L::draw_countdown_text, return_point(self, 3));
    recomp::guest_return(c);
    return;
  }
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::set_ax(c, recomp::ax(c) + rd16(c, c.ebp + StructureRecord::x) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, c.ebp + StructureRecord::y) - get(c, L::camera_y));
  c.esi = L::countdown_label_text;
  for (u32 i = 0; i < sizeof placeholder; ++i) recomp::wr8(c, c.esi + i, static_cast<u8>(placeholder[i]));
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::draw_small_font_string, return_point(self, 4));
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_structure_countdown_label)

}  // namespace kolv
