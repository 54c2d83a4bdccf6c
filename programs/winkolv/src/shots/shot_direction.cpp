// The direction code 0-7 (0 up, clockwise in eighths of a turn) of the step
// from (AX, BX) to (CX, DX), with 16-bit compares and halving only.
#include "shots/shot_direction.h"

namespace kolv {

namespace {

// Negates with 16-bit wrap, so 0x8000 stays 0x8000 and still reads as negative.
u16 neg16(u16 v) { return static_cast<u16>(0u - v); }
// The shift keeps the sign and rounds down: 5 becomes 2, but -5 becomes -3.
u16 half16(u16 v) { return static_cast<u16>(static_cast<i16>(v) >> 1); }
i16 s16(u16 v) { return static_cast<i16>(v); }

}  // namespace

// Halves the longer axis and compares it with the shorter one, which picks a straight or a
// diagonal code. A step of (10, 4) gives 2, and (10, 6) gives 3. An exact half is diagonal except
// when the step goes right and is wider than high: (10, 5) gives 2, but (-10, 5) gives 5. Two
// equal points give 5.
template <class L>
void direction_from_delta(CpuState& c) {
  recomp::function_entry(c, L::direction_from_delta);
  const u16 x1 = static_cast<u16>(c.eax), y1 = static_cast<u16>(c.ebx);
  const u16 dx = static_cast<u16>(c.ecx - x1), dy = static_cast<u16>(c.edx - y1);
  const bool up = s16(dy) < 0;
  const u16 ady = up ? neg16(dy) : dy;
  u16 ax = 0, cx = dy;
  u8 code = 0;
  if (s16(dx) > 0) {
    if (dx >= ady) {
      ax = half16(dx);
      if (up) {
        cx = neg16(dy);
        code = s16(cx) <= s16(ax) ? 2 : 1;
      } else {
        code = s16(dy) <= s16(ax) ? 2 : 3;
      }
    } else {
      ax = dx;
      // Halving comes before the sign change, so an upward half rounds up: -5 gives 3, where 5
      // downward gives 2.
      cx = half16(dy);
      if (up) {
        cx = neg16(cx);
        code = s16(dx) >= s16(cx) ? 1 : 0;
      } else {
        code = s16(dx) < s16(cx) ? 4 : 3;
      }
    }
  } else {
    ax = neg16(dx);
    if (ax >= ady) {
      ax = half16(ax);
      if (up) {
        cx = neg16(dy);
        code = s16(ax) <= s16(cx) ? 7 : 6;
      } else {
        code = s16(ax) <= s16(dy) ? 5 : 6;
      }
    } else {
      cx = half16(dy);
      if (up) {
        cx = neg16(cx);
        code = s16(ax) < s16(cx) ? 0 : 7;
      } else {
        code = s16(ax) < s16(cx) ? 4 : 5;
      }
    }
  }
  // Besides the code in AL, the start point is left in SI and DI, the height of the step in BX and
  // the last compared value in CX.
  recomp::set_si(c, x1);
  recomp::set_di(c, y1);
  recomp::set_bx(c, ady);
  recomp::set_cx(c, cx);
  recomp::set_ax(c, (ax & 0xFF00u) | code);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(direction_from_delta)

}  // namespace kolv
