// Addresses that the game's function tables list as entries but at which no
// routine of the game enters (inside another routine's instructions, or the
// first byte of a table of code addresses): entering one stops the game.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <const recomp::Routine& self>
void entry_inside_code(CpuState& c) {
  recomp::raise_guest_fault(c, self.address, "an entry inside another routine's code");
}

template <u32 address>
void code_table_entered(CpuState& c) {
  recomp::raise_guest_fault(c, address, "a table of code addresses entered as code");
}

}  // namespace kolv
