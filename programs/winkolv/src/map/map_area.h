// The layout of the map area records and their companions, and the cells of
// the tile map's terrain layer that the map code reads.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 MAP_AREA_RECORD_SIZE = 26;

// Field offsets of a map area.
namespace MapArea {
inline constexpr u32 x = 0;  // 0xFFFF = free record
inline constexpr u32 y = 2;
inline constexpr u32 width = 4;
inline constexpr u32 height = 6;
inline constexpr u32 strength = 8;  // s16, -1 = none
inline constexpr u32 full_strength = 10;
inline constexpr u32 axis = 12;        // 0 = along x, 16 = along y
inline constexpr u32 span_tiles = 14;  // tiles along the axis minus 1
inline constexpr u32 flags = 15;
inline constexpr u32 rebuild_records = 16;
inline constexpr u32 rebuild_time = 18;  // units of 1700 countdown points, 0xFF = none
inline constexpr u32 route_rect = 21;    // the route zone cut out, -1 = none
inline constexpr u32 state_byte = 25;
}  // namespace MapArea

// Field offsets of an area's companion.
namespace MapAreaCompanion {
inline constexpr u32 saved_rect = 0;         // four u16: x0, y0, x1, y1
inline constexpr u32 rebuild_countdown = 8;  // s32, negative = not running
}  // namespace MapAreaCompanion

// Bits of `MapArea::flags`.
inline constexpr u8 area_listed = 0x01;
inline constexpr u8 area_destroyed = 0x02;
inline constexpr u8 area_rebuild_held = 0x04;
inline constexpr u8 area_taken_by_computer = 0x08;
inline constexpr u8 area_rebuild_armed = 0x10;
inline constexpr u8 area_half_damaged = 0x20;

inline constexpr u16 free_area = 0xFFFF;
inline constexpr u16 default_full_strength = 600;
inline constexpr u32 countdown_points_per_unit = 1700;

// Terrain codes of the spans.
inline constexpr u8 span_cell_code = 23;
inline constexpr u8 edge_cell_code = 43;

// The tile map: two layers of 128 x 128 one-byte cells; the terrain code is
// bits 0-6 of a layer-2 cell.
inline constexpr u32 MAP_COLUMNS = 128;
inline constexpr u32 MAP_LAYER_SIZE = 0x4000;

template <class L>
constexpr u32 terrain_layer() {
  return L::tile_map + MAP_LAYER_SIZE;
}
template <class L>
constexpr u32 area_record(u32 index) {
  return L::map_area_table + index * MAP_AREA_RECORD_SIZE;
}
template <class L>
constexpr u32 area_table_end() {
  return area_record<L>(L::map_area_count);
}
// The companion lies N records after its area.
template <class L>
constexpr u32 area_companion(u32 area) {
  return area + L::map_area_count * MAP_AREA_RECORD_SIZE;
}

inline u8 terrain_code(CpuState &c, u32 cell) { return recomp::rd8(c, cell) & 0x7F; }

}  // namespace kolv
