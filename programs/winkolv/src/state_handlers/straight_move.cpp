// A straight move to a point: the line-stepping fields (major length, the
// error term's start, minor length), the update handler by the line's
// octant, the vertical step and the facing. The DOS release keeps the
// routine for a code address of the game's data.
#include "state_handlers/idle_actions.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

constexpr i16 half(u16 v) { return static_cast<i16>(static_cast<i16>(v) >> 1); }

}  // namespace

void start_straight_move_to_point(CpuState& c) {
  constexpr recomp::Routine self = Dos::start_straight_move_to_point;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u16 x = rd16(c, object + 44), y = rd16(c, object + 46);
  if (recomp::ax(c) == x && recomp::bx(c) == y) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  wr8(c, object + 111, rd8(c, object + 111) & ~4);
  wr8(c, object + 50, 0);
  GUEST_CALL(c, Dos::set_object_counter_from_table, recomp::return_point(self, 1));

  const auto dx = static_cast<i16>(recomp::ax(c) - x);
  const auto dy = static_cast<i16>(recomp::bx(c) - y);
  const bool right = dx > 0;
  const u16 ax = right ? static_cast<u16>(dx) : static_cast<u16>(-dx);
  const u16 bx = dy < 0 ? static_cast<u16>(-dy) : static_cast<u16>(dy);
  const u8 step = dy < 0 ? 255 : 1;
  wr8(c, object + 64, step);
  recomp::set_dl(c, step);
  const bool x_major = ax >= bx;
  const u16 major = x_major ? ax : bx, minor = x_major ? bx : ax;
  wr16(c, object + 72, major);
  wr16(c, object + 74, major);
  wr16(c, object + 76, static_cast<u16>(half(major)));
  wr16(c, object + 78, minor);
  wr8(c, object + 126, (right ? 0 : 4) + (x_major ? 0 : 2));

  u8 direction;
  i16 cx = dy;
  if (x_major) {
    const i16 h = half(ax);
    const i16 across = dy < 0 ? static_cast<i16>(-dy) : dy;
    cx = across;
    if (right) {
      direction = dy < 0 ? (across <= h ? 2 : 1) : (across > h ? 3 : 2);
    } else {
      direction = h > across ? 6 : (dy < 0 ? 7 : 5);
    }
    recomp::set_ax(c, static_cast<u16>(h));
    recomp::set_bx(c, bx);
  } else {
    const auto along = static_cast<i16>(ax);
    cx = half(static_cast<u16>(dy));
    if (cx < 0) {
      cx = static_cast<i16>(-cx);
      direction = right ? (along >= cx ? 1 : 0) : (along >= cx ? 7 : 0);
    } else {
      direction = along < cx ? 4 : (right ? 3 : 5);
    }
    recomp::set_ax(c, ax);
    recomp::set_bx(c, static_cast<u16>(half(bx)));
  }
  recomp::set_cx(c, static_cast<u16>(cx));
  wr8(c, object + 57, direction);
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace kolv
