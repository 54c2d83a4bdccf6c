// The midpoint method's step shared by the circles: x offset in CX, y
// offset in DX, decision value in AX, all 16-bit.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The decision value and x after a step (BX takes the intermediate).
inline void next_circle_decision(CpuState& c) {
  if (recomp::ax(c) & 0x8000) {
    recomp::set_bx(c, 4 * recomp::dx(c));
    recomp::set_ax(c, recomp::ax(c) + recomp::bx(c) + 6);
  } else {
    recomp::set_bx(c, 4 * (recomp::dx(c) - recomp::cx(c)));
    recomp::set_ax(c, recomp::ax(c) + recomp::bx(c) + 10);
    recomp::set_cx(c, recomp::cx(c) - 1);
  }
}

// y one step on; whether the octant is done (x below y).
inline bool circle_octant_done(CpuState& c) {
  recomp::set_dx(c, recomp::dx(c) + 1);
  return static_cast<i16>(recomp::cx(c)) < static_cast<i16>(recomp::dx(c));
}

// The octant walked from the current step: each step's points through the
// routine at `octants`, every register saved around the call. Whether the
// routine goes on.
[[nodiscard]] inline bool walk_circle_octant(CpuState& c, u32 octants, u32 return_address) {
  for (;;) {
    recomp::push_all_registers(c);
    if (!recomp::call_guest(c, octants, return_address)) return false;
    recomp::pop_all_registers(c);
    next_circle_decision(c);
    if (circle_octant_done(c)) return true;
    recomp::service_check(c);
  }
}

}  // namespace kolv
