// The effects test screen's routines.
#include "effects/effect_tests.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::wr16;

// The pointer is held at the centre of the test screen.
inline constexpr u16 centre_x = 152;
inline constexpr u16 centre_y = 92;
// Points run from 0 to 30 * 64 = 1920 on each axis, and the segments from the last ones reach
// 1984.
inline constexpr u32 grid_lines = 31;
inline constexpr u16 grid_cell = 64;
inline constexpr u32 draw_line_slot = 13 * 4;
inline constexpr u32 grid_colour = 51;

// Projects the point in the projection's input; its view position.
[[nodiscard]] bool project(CpuState& c, u32 call_site, u16& x, u16& y) {
  GUEST_CALL_OR(c, Dos::project_effect_point, return_point(Dos::draw_projection_grid, call_site), false);
  x = rd16(c, Dos::effect_project_out);
  y = rd16(c, Dos::effect_project_out + 2);
  return true;
}

// One segment from the ground point (x, y) to the point one cell further
// along the word at `along` (0: x, 2: y).
[[nodiscard]] bool grid_segment(CpuState& c, u16 x, u16 y, u32 along, u32 call_site) {
  using L = Dos;
  // The whole input is written afresh for each segment, because the step below advances one of its
  // words in place.
  wr16(c, L::effect_project_in, x);
  wr16(c, L::effect_project_in + 2, y);
  wr16(c, L::effect_project_in + 4, 0);
  u16 from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  if (!project(c, call_site, from_x, from_y)) return false;
  wr16(c, L::effect_project_in + along, rd16(c, L::effect_project_in + along) + grid_cell);
  if (!project(c, call_site + 1, to_x, to_y)) return false;
  // The line slot is called with the start in CX and DX, the end in AX and BX, and the colour in
  // EBP.
  recomp::set_cx(c, from_x);
  recomp::set_dx(c, from_y);
  recomp::set_ax(c, to_x);
  recomp::set_bx(c, to_y);
  c.ebp = grid_colour;
  return recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table + draw_line_slot),
                                     return_point(L::draw_projection_grid, call_site + 2));
}

}  // namespace

// The kind's number comes in AL and picks a four-byte routine pointer from the table. The offset
// is cut to a byte, so numbers repeat after 64: 65 * 4 = 260 becomes 4, the entry of kind 1.
template <class L>
void spawn_effect_type(CpuState& c) {
  recomp::function_entry(c, L::spawn_effect_type);
  c.ebx = static_cast<u8>(recomp::al(c) * 4u);
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::effect_type_table + c.ebx), return_point(L::spawn_effect_type, 1));
  recomp::guest_return(c);
}

// The pointer's distance from the centre is added to the eye and the pointer is put back, so each
// call sees only new movement. With the pointer at x 160 the eye's first word grows by 8; a move
// to the left subtracts through 16-bit wrap-around.
void steer_effect_eye(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::steer_effect_eye;
  recomp::function_entry(c, self);
  const u16 x = get(c, L::mouse_x);
  if (x != centre_x) {
    wr16(c, L::effect_eye, rd16(c, L::effect_eye) + static_cast<u16>(x - centre_x));
    recomp::set_ax(c, centre_x);
    // The current y is passed on unchanged, so that a vertical move is still there for the test
    // below.
    recomp::set_bx(c, get(c, L::mouse_y));
    GUEST_CALL(c, L::set_mouse_position, return_point(self, 1));
  }
  const u16 y = get(c, L::mouse_y);
  if (y != centre_y) {
    wr16(c, L::effect_eye + 2, rd16(c, L::effect_eye + 2) + static_cast<u16>(y - centre_y));
    recomp::set_ax(c, get(c, L::mouse_x));
    recomp::set_bx(c, centre_y);
    GUEST_CALL(c, L::set_mouse_position, return_point(self, 2));
  }
  recomp::guest_return(c);
}

void draw_projection_grid(CpuState& c) {
  recomp::function_entry(c, Dos::draw_projection_grid);
  for (u32 row = 0; row < grid_lines; ++row) {
    for (u32 column = 0; column < grid_lines; ++column) {
      recomp::service_check(c);
      const u16 x = static_cast<u16>(column * grid_cell);
      const u16 y = static_cast<u16>(row * grid_cell);
      // grid_segment overwrites these registers, EBP with the colour, so they are kept on the
      // guest stack and popped in reverse order.
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebx);
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.ebp);
      // Each segment takes three call sites, 1 to 3 along x and 4 to 6 along y, which keeps the
      // return points distinct.
      if (!grid_segment(c, x, y, 0, 1) || !grid_segment(c, x, y, 2, 4)) return;
      c.ebp = recomp::pop32(c);
      c.ecx = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_effect_type)

}  // namespace kolv
