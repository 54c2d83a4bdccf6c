// Circle outlines around map positions: one octant walked with the integer
// midpoint method, each step's eight symmetric points handed to the
// driver's point plot (slot 34) in view coordinates. The dotted circle
// plots one step in 23, from the step the game's dot phase names. All
// arithmetic is on 16-bit registers; the upper halves keep their values.
#include "display_driver/map_circles.h"

#include "display_driver/circle_steps.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

constexpr u8 dot_spacing = 22;  // steps skipped between two dotted steps

// Centre in SI, DI (the page's shift added), x offset CX = radius, y offset
// DX = 0, decision AX = 3 - 2 x radius, colour EBP = the caller's ECX.
template <class L>
bool start_circle(CpuState& c, recomp::Routine self) {
  if (!call_slot<L>(c, slot::begin_direct_drawing, return_point(self, 1))) return false;
  recomp::set_ax(c, recomp::ax(c) + get(c, L::drawing_x_shift));
  push32(c, c.ecx);
  recomp::set_si(c, recomp::ax(c));
  recomp::set_di(c, recomp::bx(c));
  recomp::set_cx(c, recomp::bp(c));
  recomp::set_dx(c, 0);
  recomp::set_ax(c, 3 - 2 * recomp::bp(c));
  c.ebp = pop32(c);
  return true;
}

template <class L>
bool plot_step(CpuState& c, recomp::Routine self) {
  recomp::push_all_registers(c);
  if (!recomp::call_guest(c, L::plot_map_circle_octants.address, return_point(self, 2))) return false;
  recomp::pop_all_registers(c);
  return true;
}

// One point through slot 34 at (x, y); AX and BX kept.
template <class L>
bool plot_point(CpuState& c, u32 x, u32 y, u32 return_address) {
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  if (!call_slot<L>(c, slot::plot_point, return_address)) return false;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  return true;
}

}  // namespace

// AX, BX = centre (map pixels), BP = radius, CX = colour: the solid outline.
template <class L>
void draw_circle(CpuState& c) {
  constexpr recomp::Routine self = L::draw_circle;
  recomp::function_entry(c, self);
  if (!start_circle<L>(c, self)) return;
  if (!walk_circle_octant(c, L::plot_map_circle_octants.address, return_point(self, 2))) return;
  recomp::guest_return(c);
}

// As draw_circle, plotting the step `circle_dot_phase` and every 23rd after.
template <class L>
void draw_dotted_circle(CpuState& c) {
  constexpr recomp::Routine self = L::draw_dotted_circle;
  recomp::function_entry(c, self);
  if (!start_circle<L>(c, self)) return;
  recomp::set_bl(c, get(c, L::circle_dot_phase));
  for (;;) {
    push32(c, c.ebx);
    if (recomp::bl(c) == 0 && !plot_step<L>(c, self)) return;
    next_circle_decision(c);
    c.ebx = pop32(c);
    recomp::set_bl(c, recomp::bl(c) - 1);
    if (recomp::bl(c) & 0x80) recomp::set_bl(c, dot_spacing);
    if (circle_octant_done(c)) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

// SI, DI = centre (map pixels), CX, DX = the step's offsets, BP = colour:
// the eight points in view coordinates through slot 34, with the view one
// smaller each way while they are plotted.
template <class L>
void plot_map_circle_octants(CpuState& c) {
  constexpr recomp::Routine self = L::plot_map_circle_octants;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::view_height));
  push32(c, c.eax);
  put(c, L::view_height, recomp::ax(c) - 1);
  recomp::set_ax(c, get(c, L::view_width));
  push32(c, c.eax);
  put(c, L::view_width, recomp::ax(c) - 1);
  recomp::set_ax(c, recomp::si(c) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::di(c) - get(c, L::camera_y));
  recomp::set_si(c, recomp::cx(c));
  recomp::set_di(c, recomp::dx(c));
  recomp::set_dx(c, recomp::bp(c));
  const auto x = [&](int sign) { return static_cast<u32>(recomp::ax(c) + sign * recomp::si(c)); };
  const auto y = [&](int sign) { return static_cast<u32>(recomp::bx(c) + sign * recomp::di(c)); };
  // (cx ± x, cy ± y), then with the offsets exchanged (cx ± y, cy ± x).
  constexpr int first_half[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  constexpr int second_half[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  u32 point = 1;
  for (const auto& s : first_half)
    if (!plot_point<L>(c, x(s[0]), y(s[1]), return_point(self, point++))) return;
  const u16 si = recomp::si(c);
  recomp::set_si(c, recomp::di(c));
  recomp::set_di(c, si);
  for (const auto& s : second_half)
    if (!plot_point<L>(c, x(s[0]), y(s[1]), return_point(self, point++))) return;
  put(c, L::view_width, static_cast<u16>(pop32(c)));
  put(c, L::view_height, static_cast<u16>(pop32(c)));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_circle)
KOLV_FOR_BOTH_RELEASES(draw_dotted_circle)
KOLV_FOR_BOTH_RELEASES(plot_map_circle_octants)

}  // namespace kolv
