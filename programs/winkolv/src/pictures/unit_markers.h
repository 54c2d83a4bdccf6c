// The unit marker list: the visible objects in mode 1 with their positions
// and a fixed extent, and the carry-clearing routines after it.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 UNIT_MARKER_SIZE = 20;
inline constexpr u32 UNIT_MARKER_ROOM = 240;
inline constexpr u32 UNIT_MARKER_EXTENT = 32;

template <class L>
void reset_marker_records(CpuState& c);
template <class L>
void refresh_marker_positions(CpuState& c);
template <const recomp::Routine& self>
void clear_carry_and_return(CpuState& c) {
  recomp::function_entry(c, self);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace kolv
