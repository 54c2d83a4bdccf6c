// The eight-way direction from one map point to another.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void direction_from_delta(CpuState& c);

// The direction towards the target point for the aiming routines: the call
// with the four point registers kept around it on the guest stack; false
// when the call came back elsewhere.
template <class L>
[[nodiscard]] bool face_target_point(CpuState& c, u32 return_address) {
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx}) recomp::push32(c, r);
  GUEST_CALL_OR(c, L::direction_from_delta, return_address, false);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  return true;
}

}  // namespace kolv
