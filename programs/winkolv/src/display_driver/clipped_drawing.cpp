// Dots, rectangles and lines clipped to the clip rectangle, [clip_left, view width)
// x [clip_top, view height), before they go to the driver's slots. Every
// comparison is on signed 16-bit values, except that a dot's top test looks
// only at the sign of y - clip_top.
#include "display_driver/clipped_drawing.h"

#include "cpu/instructions.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

i32 signed16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }

template <class L>
bool dot_inside(CpuState& c) {
  const i32 x = signed16(recomp::ax(c)), y = signed16(recomp::bx(c));
  return x >= signed16(get(c, L::clip_left)) && !((recomp::bx(c) - get(c, L::clip_top)) & 0x8000) &&
         x < signed16(get(c, L::view_width)) && y < signed16(get(c, L::view_height));
}

}  // namespace

// AX, BX: one dot through slot 15 when inside; ESI and EDI kept.
template <class L>
void plot_clipped_dot(CpuState& c) {
  constexpr recomp::Routine self = L::plot_clipped_dot;
  recomp::function_entry(c, self);
  if (!dot_inside<L>(c)) return recomp::guest_return(c);
  push32(c, c.esi);
  push32(c, c.edi);
  CALL_SLOT(L, c, slot::plot_dot, return_point(self, 1));
  c.edi = pop32(c);
  c.esi = pop32(c);
  recomp::guest_return(c);
}

// The same with every register kept.
template <class L>
void plot_clipped_dot_keep_registers(CpuState& c) {
  constexpr recomp::Routine self = L::plot_clipped_dot_keep_registers;
  recomp::function_entry(c, self);
  if (!dot_inside<L>(c)) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  CALL_SLOT(L, c, slot::plot_dot, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// [AX, CX) x [BX, DX) in colour BP: its part inside the clip rectangle, if
// any, through slot 11. The page's shift moves the left edge only. EAX,
// EBX, ECX and EDX kept.
template <class L>
void fill_clipped_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::fill_clipped_rectangle;
  recomp::function_entry(c, self);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx}) push32(c, r);
  recomp::set_ax(c, recomp::ax(c) + get(c, L::drawing_x_shift));
  const i32 left = signed16(get(c, L::clip_left)), top = signed16(get(c, L::clip_top));
  const i32 right = signed16(get(c, L::view_width)), bottom = signed16(get(c, L::view_height));
  const auto leave = [&] {
    c.edx = pop32(c), c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
    recomp::guest_return(c);
  };
  if (signed16(recomp::cx(c)) <= left || signed16(recomp::ax(c)) >= right || signed16(recomp::dx(c)) <= top ||
      signed16(recomp::bx(c)) >= bottom)
    return leave();
  if (signed16(recomp::ax(c)) < left) recomp::set_ax(c, static_cast<u32>(left));
  if (signed16(recomp::cx(c)) >= right) recomp::set_cx(c, static_cast<u32>(right));
  if (signed16(recomp::bx(c)) < top) recomp::set_bx(c, static_cast<u32>(top));
  if (signed16(recomp::dx(c)) >= bottom) recomp::set_dx(c, static_cast<u32>(bottom));
  if (signed16(recomp::ax(c)) >= signed16(recomp::cx(c)) || signed16(recomp::bx(c)) >= signed16(recomp::dx(c)))
    return leave();
  CALL_SLOT(L, c, slot::fill_rectangle, return_point(self, 1));
  leave();
}

namespace {

// One cut: the signed 16-bit product a x b over d, truncated toward zero
// (IMUL, IDIV), as a 16-bit value.
u16 cut(CpuState& c, u16 a, u16 b, u16 d) {
  const u32 eax = c.eax, edx = c.edx;
  const u32 product = static_cast<u32>(static_cast<i32>(static_cast<i16>(a)) * static_cast<i16>(b));
  recomp::set_ax(c, product);
  recomp::set_dx(c, product >> 16);
  recomp::divide_i16(c, d);
  const u16 quotient = recomp::ax(c);
  c.eax = eax, c.edx = edx;
  return quotient;
}

void exchange_ends(CpuState& c) {
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  recomp::set_ax(c, recomp::cx(c));
  recomp::set_bx(c, recomp::dx(c));
  recomp::set_cx(c, x);
  recomp::set_dx(c, y);
}

}  // namespace

// The line AX, BX - CX, DX in colour BP: its piece inside the clip
// rectangle, if any, through slot 26. Clipped against the left and right
// edges with the ends ordered by x, then against the top and bottom with
// them ordered by y, along the line's first slope (SI, DI). The right and
// bottom cuts are computed at the exclusive edge and land on the last
// column or row inside.
template <class L>
void draw_clipped_line(CpuState& c) {
  constexpr recomp::Routine self = L::draw_clipped_line;
  recomp::function_entry(c, self);
  const u16 shift = get(c, L::drawing_x_shift);
  recomp::set_ax(c, recomp::ax(c) + shift);
  recomp::set_cx(c, recomp::cx(c) + shift);
  if (signed16(recomp::ax(c)) > signed16(recomp::cx(c))) exchange_ends(c);
  recomp::set_si(c, recomp::cx(c) - recomp::ax(c));
  recomp::set_di(c, recomp::dx(c) - recomp::bx(c));
  const u16 dx_ = recomp::si(c), dy = recomp::di(c);
  const u16 left = get(c, L::clip_left), top = get(c, L::clip_top);
  const u16 right = get(c, L::view_width), bottom = get(c, L::view_height);
  if (signed16(recomp::ax(c)) < signed16(left)) {
    if (signed16(recomp::cx(c)) < signed16(left)) return recomp::guest_return(c);
    recomp::set_bx(c, recomp::bx(c) + cut(c, left - recomp::ax(c), dy, dx_));
    recomp::set_ax(c, left);
  }
  if (signed16(recomp::cx(c)) >= signed16(right)) {
    if (signed16(recomp::ax(c)) >= signed16(right)) return recomp::guest_return(c);
    recomp::set_dx(c, recomp::bx(c) + cut(c, right - recomp::ax(c), dy, dx_));
    recomp::set_cx(c, right - 1);
  }
  if (signed16(recomp::bx(c)) > signed16(recomp::dx(c))) exchange_ends(c);
  if (signed16(recomp::bx(c)) < signed16(top)) {
    if (signed16(recomp::dx(c)) < signed16(top)) return recomp::guest_return(c);
    recomp::set_ax(c, recomp::ax(c) + cut(c, top - recomp::bx(c), dx_, dy));
    recomp::set_bx(c, top);
  }
  if (signed16(recomp::dx(c)) >= signed16(bottom)) {
    if (signed16(recomp::bx(c)) >= signed16(bottom)) return recomp::guest_return(c);
    recomp::set_cx(c, recomp::ax(c) + cut(c, bottom - recomp::bx(c), dx_, dy));
    recomp::set_dx(c, bottom - 1);
  }
  CALL_SLOT(L, c, slot::draw_unclipped_line, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(plot_clipped_dot)
KOLV_FOR_BOTH_RELEASES(plot_clipped_dot_keep_registers)
KOLV_FOR_BOTH_RELEASES(fill_clipped_rectangle)
KOLV_FOR_BOTH_RELEASES(draw_clipped_line)

}  // namespace kolv
