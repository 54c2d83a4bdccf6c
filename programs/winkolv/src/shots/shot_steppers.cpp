// The four line steppers of a shot: one walk of the integer line algorithm
// in four variants, by the major axis and the direction of x.
#include "cpu/instructions.h"
#include "shots/shot_record.h"
#include "shots/shot_table.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;

enum class Major { x, y };

// The steps a shot may take in one call: its speed, capped by the ramp's
// high nibble while the ramp is below the speed (signed bytes: a speed of
// 128 or more is never capped).
u16 steps_per_call(u8 speed, u8 ramp) {
  const u8 nibble = ramp >> 4;
  if (nibble == 0) return speed;
  return static_cast<i8>(speed) > static_cast<i8>(nibble) ? nibble : speed;
}

// A record with no steps left, or a speed of 0, takes no step and reports
// its arrival from the steps left alone.
template <class L, Major major, int dx>
void step_shot(CpuState &c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u32 s = c.ebp;
  u16 x = get(c, L::shot_step_x);
  const u16 y_step = static_cast<u16>(static_cast<i8>(rd8(c, s + Shot::y_step)));
  const u16 left = rd16(c, s + Shot::steps_left);
  const u16 limit = steps_per_call(rd8(c, s + Shot::speed), rd8(c, s + Shot::speed_ramp));
  const u16 n = left < limit ? left : limit;
  u16 e = rd16(c, s + Shot::step_error);
  const u16 minor = rd16(c, s + Shot::minor_delta);
  const u16 major_delta = rd16(c, s + Shot::major_delta);
  for (u16 i = 0; i < n; ++i) {
    e = static_cast<u16>(e - minor);
    const bool minor_step = (e & 0x8000) != 0;
    if (minor_step) e = static_cast<u16>(e + major_delta);
    if constexpr (major == Major::x) {
      if (minor_step) put(c, L::shot_step_y, static_cast<u16>(get(c, L::shot_step_y) + y_step));
      x = static_cast<u16>(x + dx);
    } else {
      if (minor_step) x = static_cast<u16>(x + dx);
      put(c, L::shot_step_y, static_cast<u16>(get(c, L::shot_step_y) + y_step));
    }
  }
  wr16(c, s + Shot::step_error, e);
  put(c, L::shot_step_x, x);
  wr16(c, s + Shot::profile_countdown, rd16(c, s + Shot::profile_countdown) - n);
  wr16(c, s + Shot::steps_left, left - n);
  recomp::set_compare_flags(c, left, n, 2);
  c.eax = (c.eax & 0xFFFF0000u) | y_step;
  c.ebx = (c.ebx & 0xFFFF0000u) | x;
  c.ecx = n;
  c.edx = (c.edx & 0xFFFF0000u) | e;
  c.esi = (c.esi & 0xFFFF0000u) | minor;
  c.edi = (c.edi & 0xFFFF0000u) | major_delta;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void step_shot_x_major_right(CpuState &c) {
  step_shot<L, Major::x, 1>(c, L::step_shot_x_major_right);
}
template <class L>
void step_shot_y_major_right(CpuState &c) {
  step_shot<L, Major::y, 1>(c, L::step_shot_y_major_right);
}
template <class L>
void step_shot_x_major_left(CpuState &c) {
  step_shot<L, Major::x, -1>(c, L::step_shot_x_major_left);
}
template <class L>
void step_shot_y_major_left(CpuState &c) {
  step_shot<L, Major::y, -1>(c, L::step_shot_y_major_left);
}

KOLV_FOR_BOTH_RELEASES(step_shot_x_major_right)
KOLV_FOR_BOTH_RELEASES(step_shot_y_major_right)
KOLV_FOR_BOTH_RELEASES(step_shot_x_major_left)
KOLV_FOR_BOTH_RELEASES(step_shot_y_major_left)

}  // namespace kolv
