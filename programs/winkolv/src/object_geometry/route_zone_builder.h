// The DOS release's route-zone builder: zones derived from the tile map.
#pragma once

#include "layout/layout.h"

namespace kolv {

void build_route_zones(CpuState& c);
void build_route_zones_loop_head(CpuState& c);
void find_next_zone_seed_tile(CpuState& c);
void is_tile_in_route_zone(CpuState& c);
void tile_terrain_cell_address(CpuState& c);
void fit_zone_pattern(CpuState& c);
void match_zone_pattern_dos(CpuState& c);
void match_zone_pattern_cell(CpuState& c);
void add_pattern_zone_dos(CpuState& c);
void add_run_zone_7_51(CpuState& c);
void add_run_zone_23(CpuState& c);
void measure_tile_runs(CpuState& c);
void set_zone_centre_tile_dos(CpuState& c);
void clear_route_zones(CpuState& c);

}  // namespace kolv
