// Routines of the game that only return: hooks that callers call at fixed
// points, and places where one release does nothing that the other does.
// Register one as `&empty_routine<Win::name>`.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <const recomp::Routine& self>
void empty_routine(CpuState& c) {
  recomp::function_entry(c, self);
  recomp::guest_return(c);
}

}  // namespace kolv
