// The mover pool: its records and spots, the spawn tiles, the cell grid and
// the clearing of its tables.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void create_mover(CpuState& c);
template <class L>
void find_free_mover_slot(CpuState& c);
template <class L>
void add_mover_spot(CpuState& c);
template <class L>
void collect_spawn_tiles(CpuState& c);
template <class L>
void build_pool_cell_grid(CpuState& c);
template <class L>
void clear_mover_pool(CpuState& c);
template <class L>
void clear_mover_spots(CpuState& c);
template <class L>
void clear_roamer_table(CpuState& c);

}  // namespace kolv
