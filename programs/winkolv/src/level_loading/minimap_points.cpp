// Minimap pixels at screen points.
#include "level_loading/minimap_points.h"

namespace kolv {

using recomp::return_point;

namespace {

// Widens the colour in CL to all of ECX and subtracts the clip corner from EAX and EBX: with the
// corner at x 500, a point at 510 becomes 10. A point left of or above the corner wraps to a
// negative value when read as signed.
template <class L>
void to_clip_relative(CpuState& c) {
  c.ecx = recomp::cl(c);
  c.eax -= recomp::rd32(c, L::clip_left.address);
  c.ebx -= recomp::rd32(c, L::clip_top.address);
}

}  // namespace

// Saves all registers around the call, since to_clip_relative changes EAX, EBX and ECX in place.
template <class L>
void plot_minimap_pixel_at_screen_point(CpuState& c) {
  constexpr recomp::Routine self = L::plot_minimap_pixel_at_screen_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  to_clip_relative<L>(c);
  GUEST_CALL(c, L::plot_overview_pixel, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// EDX, not saved, brings the pixel read back to the caller.
template <class L>
void read_minimap_pixel_at_screen_point(CpuState& c) {
  constexpr recomp::Routine self = L::read_minimap_pixel_at_screen_point;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  to_clip_relative<L>(c);
  GUEST_CALL(c, L::read_overview_pixel, return_point(self, 1));
  // The pops mirror the pushes in reverse order.
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(plot_minimap_pixel_at_screen_point)
KOLV_FOR_BOTH_RELEASES(read_minimap_pixel_at_screen_point)

}  // namespace kolv
