// Terrain probes and the special tiles.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Needs probe_terrain_table set beforehand; adds the offset in CX, DX to the point in AX, BX, and
// returns ZF set when blocked.
template <class L>
void probe_point(CpuState& c);
template <class L>
void probe_around_object(CpuState& c);
template <class L>
void probe_around_current_object(CpuState& c);
template <class L>
void probe_by_kind(CpuState& c);
template <class L>
void probe_footprint(CpuState& c);
template <class L>
void check_tile_at_position(CpuState& c);

}  // namespace kolv
