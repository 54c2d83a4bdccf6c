// The rebuild of the level's path zones from the terrain codes of the tile
// map's layer 2: pattern zones around code-7 tiles, zones over code-23 and
// code-7/51 runs, and junctions between zones that share a whole edge.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 path_zone_record_count = 215;
inline constexpr u32 path_zone_record_size = 255;
inline constexpr u32 path_zone_map_tiles = 128;  // the tile map's width and height
// The longest walk along a row or a column from a seed tile.
inline constexpr u32 path_zone_walk_limit = 128;

// The record fields, in pixels (signed words); +8 the centre tile's cell.
namespace path_zone {
inline constexpr u32 left = 0;
inline constexpr u32 top = 2;
inline constexpr u32 right = 4;
inline constexpr u32 bottom = 6;
inline constexpr u32 centre_cell = 8;
}  // namespace path_zone

// The terrain codes the builder looks for.
inline constexpr u32 zone_terrain_code_mask = 0x7F;
inline constexpr u32 zone_code_open = 7;
inline constexpr u32 zone_code_run = 23;
inline constexpr u32 zone_code_joinable = 43;
inline constexpr u32 zone_code_edge = 51;

void rebuild_path_zones(CpuState& c);
void clear_path_zones(CpuState& c);
void terrain_cell_address(CpuState& c);
void find_next_unzoned_cell(CpuState& c);
void tile_in_any_zone(CpuState& c);
void zone_starts_at_tile(CpuState& c);
void measure_terrain_cross(CpuState& c);
void add_code23_zone(CpuState& c);
void add_code7_51_zone(CpuState& c);
void try_zone_patterns(CpuState& c);
void add_pattern_zone(CpuState& c);
void match_zone_pattern(CpuState& c);
void match_pattern_tile(CpuState& c);
void set_zone_centre_tile(CpuState& c);
void add_zone_junctions(CpuState& c);

}  // namespace kolv
