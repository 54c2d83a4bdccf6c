// Impacts on map items: the hit, the destruction and what it leaves.
#pragma once

#include "layout/layout.h"

namespace kolv {

// AX, BX = the impact point, DL = strength, EBP = the caller's record.
template <class L> void apply_impact_to_tile(CpuState& c);
// scratch_pointer = the destroyed item; all registers kept.
template <class L> void explode_map_item(CpuState& c);
template <class L> void release_objects_of_map_item(CpuState& c);
// The blocked cells of destroyed_map_item_x/_y's 2 x 2 block; all registers kept.
template <class L> void clear_blocked_cells_at_map_item(CpuState& c);
// EDX = a saved terrain byte, ESI = a layer-2 cell: ESI + 1, AL = the code.
template <class L> void restore_saved_terrain_cell(CpuState& c);

}  // namespace kolv
