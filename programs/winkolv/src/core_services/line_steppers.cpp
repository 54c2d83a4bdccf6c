// The line walk of the grid code: AX and SI are the steps of x and y, CX and
// DX the x and y distances, BP the error term carried from call to call.
// Each call makes line_step_count steps (0 means 256), 16-bit arithmetic
// throughout, the error term tested by its bit 15.
#include "core_services/line_steppers.h"

namespace kolv {

namespace {

// One call: `major` moves the walk along the major axis, `minor` along the
// other when the error term goes negative; `minor_distance` is taken off the
// term each step and `major_distance` given back.
template <class L>
void walk(CpuState& c, bool y_major) {
  const u16 step_x = recomp::ax(c), step_y = recomp::si(c);
  const u16 taken = y_major ? recomp::cx(c) : recomp::dx(c);
  const u16 given = y_major ? recomp::dx(c) : recomp::cx(c);
  do {
    if (y_major)
      put(c, L::line_y, get(c, L::line_y) + step_y);
    else
      put(c, L::line_x, get(c, L::line_x) + step_x);
    recomp::set_bp(c, recomp::bp(c) - taken);
    if (recomp::bp(c) & 0x8000) {
      if (y_major)
        put(c, L::line_x, get(c, L::line_x) + step_x);
      else
        put(c, L::line_y, get(c, L::line_y) + step_y);
      recomp::set_bp(c, recomp::bp(c) + given);
    }
    put(c, L::line_step_count, get(c, L::line_step_count) - 1);
    recomp::service_check(c);
  } while (get(c, L::line_step_count) != 0);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void line_step_y_major(CpuState& c) {
  recomp::function_entry(c, L::line_step_y_major);
  walk<L>(c, true);
}

template <class L>
void line_step_x_major(CpuState& c) {
  recomp::function_entry(c, L::line_step_x_major);
  walk<L>(c, false);
}

KOLV_FOR_BOTH_RELEASES(line_step_y_major)
KOLV_FOR_BOTH_RELEASES(line_step_x_major)

}  // namespace kolv
