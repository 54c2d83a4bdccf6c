// Impacts on the side bases and the bases' damage marks.
#pragma once

#include "layout/layout.h"

namespace kolv {

// AX, BX = the impact point, EBP = the source record; all registers kept.
template <class L> void apply_impact_to_bases(CpuState& c);
// AX, BX = the point, CX, DX = the box corner: CF = 1 inside (160 x 160).
template <class L> void point_in_base_box(CpuState& c);
template <class L> void test_base_box_keeping_edi(CpuState& c);
// CF = 1 and ESI = the structure at base 0's corner (32 pixels lower).
template <class L> void find_structure_at_first_base(CpuState& c);
// Each base's damage level to its damage marks; once a frame.
template <class L> void update_base_damage_marks(CpuState& c);

}  // namespace kolv
