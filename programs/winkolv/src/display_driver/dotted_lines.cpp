// Dotted polylines and clipped circles. A dotted line is walked with
// Bresenham's method in batches of up to four major-axis steps through a
// step routine chosen once per line, and gets a dot through slot 15 every
// fourth step; the countdown carries from one segment to the next, and the
// polyline's phase moves the dots one step back each time it is drawn. The
// circle plots the midpoint method's eight points per step through slot 36,
// each clipped to the clip rectangle.
#include "display_driver/dotted_lines.h"

#include "display_driver/circle_steps.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

constexpr u32 end_of_points = 0xFFFFFFFFu;
constexpr u8 dot_spacing = 4;

i32 s32(u32 v) { return static_cast<i32>(v); }
i16 s16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }

// The view's size and the camera, read as dwords.
i32 dword_of(recomp::Global<u16> g, CpuState& c) {
  return s32(recomp::rd32(c, g.address));
}

}  // namespace

// AL = colour, ESI = points (x, y dwords, ended by x = -1): one dotted path.
template <class L>
void draw_dotted_polyline(CpuState& c) {
  constexpr recomp::Routine self = L::draw_dotted_polyline;
  recomp::function_entry(c, self);
  put(c, L::polyline_colour, recomp::al(c));
  put(c, L::dot_countdown, get(c, L::dot_phase));
  if (get(c, L::high_resolution_flag) == 0) CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, 1));
  for (;;) {
    const u32 x0 = recomp::rd32(c, c.esi), y0 = recomp::rd32(c, c.esi + 4);
    const u32 x1 = recomp::rd32(c, c.esi + 8), y1 = recomp::rd32(c, c.esi + 12);
    if (x0 == end_of_points || x1 == end_of_points) break;
    push32(c, c.esi);
    c.eax = x0, c.ebx = y0, c.ecx = x1, c.edx = y1;
    c.ebp = get(c, L::polyline_colour);
    GUEST_CALL(c, L::draw_dotted_line, return_point(self, 2));
    c.esi = pop32(c) + 8;
    recomp::service_check(c);
  }
  put(c, L::dot_phase, (get(c, L::dot_phase) - 1) & 3);
  recomp::guest_return(c);
}

// EAX, EBX = start, ECX, EDX = end (map pixels), EBP = colour (low byte):
// one dotted segment, continuing the countdown the previous one left.
template <class L>
void draw_dotted_line(CpuState& c) {
  constexpr recomp::Routine self = L::draw_dotted_line;
  recomp::function_entry(c, self);
  put(c, L::dotted_line_x, c.eax);
  put(c, L::dotted_line_y, c.ebx);
  put(c, L::dotted_line_colour, c.ebp);
  // A vertical line counts as leftward.
  const bool rightward = s32(c.ecx - c.eax) > 0;
  const u32 dx = rightward ? c.ecx - c.eax : c.eax - c.ecx;
  u32 dy = c.edx - c.ebx;
  put(c, L::dotted_line_y_step, 1);
  if (s32(dy) < 0) {
    dy = 0 - dy;
    put(c, L::dotted_line_y_step, 0xFFFFFFFFu);
  }
  const bool x_major = s32(dx) >= s32(dy);
  const u32 major = x_major ? dx : dy;
  put(c, L::dotted_line_steps_left, major);
  put(c, L::dotted_line_major_delta, major);
  put(c, L::dotted_line_error, major >> 1);
  put(c, x_major ? L::dotted_line_minor_delta_x_major : L::dotted_line_minor_delta_y_major, x_major ? dy : dx);
  const recomp::Routine step = rightward ? (x_major ? L::step_line_x_major_rightward : L::step_line_y_major_rightward)
                                         : (x_major ? L::step_line_x_major_leftward : L::step_line_y_major_leftward);
  put(c, L::dotted_line_step_routine, step.address);
  for (;;) {
    if (get(c, L::dotted_line_steps_left) == 0) return recomp::guest_return(c);
    c.ecx = get(c, L::dot_countdown);
    if (c.ecx != 0) {
      if (s32(c.ecx) <= s32(get(c, L::dotted_line_steps_left))) {
        GUEST_CALL_INDIRECT(c, get(c, L::dotted_line_step_routine), return_point(self, 1));
      } else {
        c.ecx = get(c, L::dotted_line_steps_left);
        put(c, L::dot_countdown, get(c, L::dot_countdown) - recomp::cl(c));
        GUEST_CALL_INDIRECT(c, get(c, L::dotted_line_step_routine), return_point(self, 2));
        return recomp::guest_return(c);
      }
    }
    put(c, L::dot_countdown, dot_spacing);
    c.eax = get(c, L::dotted_line_x) - dword_of(L::camera_x, c);
    c.ebx = get(c, L::dotted_line_y) - dword_of(L::camera_y, c);
    const bool inside = s32(c.eax) >= 0 && s32(c.ebx) >= 0 && s32(c.eax) < dword_of(L::view_width, c) - 1 &&
                        s32(c.ebx) < dword_of(L::view_height, c) - 1;
    if (inside) {
      recomp::set_dl(c, get(c, L::dotted_line_colour));
      CALL_SLOT(L, c, slot::plot_dot, return_point(self, 3));
    }
    recomp::service_check(c);
  }
}

namespace {

// ECX = steps (never 0): at most the steps left, taken; nothing drawn.
template <class L, bool x_major, bool rightward>
void step_line(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u32 left = get(c, L::dotted_line_steps_left);
  if (s32(c.ecx) > s32(left)) c.ecx = left;
  put(c, L::dotted_line_steps_left, left - c.ecx);
  const u32 minor = get(c, x_major ? L::dotted_line_minor_delta_x_major : L::dotted_line_minor_delta_y_major);
  const u32 major = get(c, L::dotted_line_major_delta);
  const u32 y_step = get(c, L::dotted_line_y_step);
  constexpr u32 x_step = rightward ? 1 : 0xFFFFFFFFu;
  u32 x = get(c, L::dotted_line_x), error = get(c, L::dotted_line_error);
  for (; c.ecx != 0; --c.ecx) {
    error -= minor;
    const bool minor_step = s32(error) < 0;
    if (minor_step) error += major;
    if constexpr (x_major) {
      if (minor_step) put(c, L::dotted_line_y, get(c, L::dotted_line_y) + y_step);
      x += x_step;
    } else {
      if (minor_step) x += x_step;
      put(c, L::dotted_line_y, get(c, L::dotted_line_y) + y_step);
    }
    recomp::service_check(c);
  }
  put(c, L::dotted_line_x, x);
  put(c, L::dotted_line_error, error);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void step_line_x_major_rightward(CpuState& c) {
  step_line<L, true, true>(c, L::step_line_x_major_rightward);
}
template <class L>
void step_line_y_major_rightward(CpuState& c) {
  step_line<L, false, true>(c, L::step_line_y_major_rightward);
}
template <class L>
void step_line_x_major_leftward(CpuState& c) {
  step_line<L, true, false>(c, L::step_line_x_major_leftward);
}
template <class L>
void step_line_y_major_leftward(CpuState& c) {
  step_line<L, false, false>(c, L::step_line_y_major_leftward);
}

// AX, BX = centre (view pixels), BP = radius, CL = colour: the outline,
// each point clipped to the clip rectangle.
template <class L>
void draw_clipped_circle(CpuState& c) {
  constexpr recomp::Routine self = L::draw_clipped_circle;
  recomp::function_entry(c, self);
  put(c, L::circle_colour, recomp::cl(c));
  recomp::set_ax(c, recomp::ax(c) + get(c, L::drawing_x_shift));
  const u32 caller_ecx = c.ecx;
  c.esi = recomp::ax(c);
  c.edi = recomp::bx(c);
  recomp::set_cx(c, recomp::bp(c));
  recomp::set_dx(c, 0);
  recomp::set_ax(c, 3 - 2 * recomp::bp(c));
  c.ebp = caller_ecx;
  if (!walk_circle_octant(c, L::plot_circle_octants.address, return_point(self, 1))) return;
  recomp::guest_return(c);
}

// The address the driver table holds.
template <class L>
void draw_clipped_circle_entry(CpuState& c) {
  constexpr recomp::Routine self = L::draw_clipped_circle_entry;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::draw_clipped_circle, return_point(self, 1));
  recomp::guest_return(c);
}

// SI, DI = centre, CX, DX = the step's offsets, EBP = colour: the eight
// symmetric points through plot_clipped_point.
template <class L>
void plot_circle_octants(CpuState& c) {
  constexpr recomp::Routine self = L::plot_circle_octants;
  recomp::function_entry(c, self);
  const u32 cx = recomp::si(c), cy = recomp::di(c), x = recomp::cx(c), y = recomp::dx(c);
  c.edx = c.ebp;
  const std::pair<u32, u32> points[] = {
      {cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
      {cx - y, cy + x}, {cx - y, cy - x}, {cx + y, cy - x}, {cx + y, cy + x},
  };
  u32 site = 1;
  for (const auto& [px, py] : points) {
    recomp::set_ax(c, px);
    recomp::set_bx(c, py);
    GUEST_CALL(c, L::plot_clipped_point, return_point(self, site++));
  }
  recomp::guest_return(c);
}

// AX, BX = a point: slot 36 in `circle_colour` when it lies in the clip
// rectangle; all registers kept.
template <class L>
void plot_clipped_point(CpuState& c) {
  constexpr recomp::Routine self = L::plot_clipped_point;
  recomp::function_entry(c, self);
  const i16 x = s16(recomp::ax(c)), y = s16(recomp::bx(c));
  if (x < s16(get(c, L::clip_left)) || s16(recomp::bx(c) - get(c, L::clip_top)) < 0 ||
      x >= s16(get(c, L::view_width)) || y >= s16(get(c, L::view_height)))
    return recomp::guest_return(c);
  recomp::push_all_registers(c);
  c.ecx = get(c, L::circle_colour);
  CALL_SLOT(L, c, slot::plot_circle_point, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_dotted_polyline)
KOLV_FOR_BOTH_RELEASES(draw_dotted_line)
KOLV_FOR_BOTH_RELEASES(step_line_x_major_rightward)
KOLV_FOR_BOTH_RELEASES(step_line_y_major_rightward)
KOLV_FOR_BOTH_RELEASES(step_line_x_major_leftward)
KOLV_FOR_BOTH_RELEASES(step_line_y_major_leftward)
KOLV_FOR_BOTH_RELEASES(draw_clipped_circle)
KOLV_FOR_BOTH_RELEASES(draw_clipped_circle_entry)
KOLV_FOR_BOTH_RELEASES(plot_circle_octants)
KOLV_FOR_BOTH_RELEASES(plot_clipped_point)

}  // namespace kolv
