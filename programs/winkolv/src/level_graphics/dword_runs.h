// Straight runs of dword moves, as the panel routines write their copies
// out one move after another.
#pragma once

#include "layout/layout.h"

namespace kolv {

// `count` single dword moves from ESI to EDI (both advance, downwards when
// the direction flag is set); ECX keeps its value.
inline void move_dwords(CpuState& c, u32 count) {
  const u32 ecx = c.ecx;
  c.ecx = count;
  recomp::move_string(c, 4, 1);
  c.ecx = ecx;
}

// `count` repeated dword moves (REP MOVSD): ECX ends at 0.
inline void repeat_move_dwords(CpuState& c, u32 count) {
  c.ecx = count;
  recomp::move_string(c, 4, 1);
}

}  // namespace kolv
