// The map area table: matching the loaded records with the spans on the
// level's map, and the lookups of the area under a map point.
#include "map/areas.h"

#include "map/map_area.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// A record still holds a span: the span's first cell, one tile right of and
// below the area's corner, has the span code and the edge code on its
// upper-left diagonal, and the edge code above it (along x) or to its left
// (along y).
template <class L>
bool holds_span(CpuState &c, u32 area) {
  const u32 x = rd16(c, area + MapArea::x);
  const u32 y = rd16(c, area + MapArea::y);
  // The layer-1 cell of (x, y + 16) as map_cell_at_point forms it, then the
  // layer-2 cell one column to the right.
  const u32 cell = L::tile_map + ((y + 16) & 0xFFF0) * 8 + ((x >> 4) & 0xFFF) + MAP_LAYER_SIZE + 1;
  if (terrain_code(c, cell) != span_cell_code) return false;
  if (terrain_code(c, cell - MAP_COLUMNS - 1) != edge_cell_code) return false;
  if (rd16(c, area + MapArea::axis) == 0) return terrain_code(c, cell - MAP_COLUMNS) == edge_cell_code;
  return terrain_code(c, cell - 1) == edge_cell_code;
}

// Counts span cells from `cell` in steps of `step`, the first included. The
// walk stays inside the terrain layer: a span that runs to the layer's last
// cell ends there.
template <class L>
u32 span_extent(CpuState &c, u32 cell, u32 step) {
  constexpr u32 layer_end = terrain_layer<L>() + MAP_LAYER_SIZE;
  u32 extent = 0;
  do {
    extent += 16;
    cell += step;
    recomp::service_check(c);
  } while (cell < layer_end && terrain_code(c, cell) == span_cell_code);
  return extent;
}

// The area scan shared by both lookups: the first record in use whose
// destroyed flag is `destroyed` and whose rectangle holds (AX, BX), edges
// included, all compared as signed 16-bit values.
template <class L>
void find_area(CpuState &c, bool destroyed) {
  const i16 px = static_cast<i16>(recomp::ax(c));
  const i16 py = static_cast<i16>(recomp::bx(c));
  c.esi = L::map_area_table;
  c.ecx = L::map_area_count;
  do {
    const u32 area = c.esi;
    if (rd16(c, area + MapArea::x) != free_area &&
        ((rd8(c, area + MapArea::flags) & area_destroyed) != 0) == destroyed) {
      const u16 left = rd16(c, area + MapArea::x);
      recomp::set_dx(c, left);
      if (px >= static_cast<i16>(left)) {
        recomp::set_dx(c, left + rd16(c, area + MapArea::width));
        if (px <= static_cast<i16>(recomp::dx(c))) {
          const u16 top = rd16(c, area + MapArea::y);
          recomp::set_dx(c, top);
          if (py >= static_cast<i16>(top)) {
            recomp::set_dx(c, top + rd16(c, area + MapArea::height));
            if (py <= static_cast<i16>(recomp::dx(c))) {
              c.cf = 1;
              return recomp::guest_return(c);
            }
          }
        }
      }
    }
    c.esi += MAP_AREA_RECORD_SIZE;
    recomp::set_cx(c, recomp::cx(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cx(c) != 0);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void measure_area_block(CpuState &c) {
  recomp::function_entry(c, L::measure_area_block);
  c.eax = span_extent<L>(c, c.esi, 1);
  c.ebx = span_extent<L>(c, c.esi, MAP_COLUMNS);
  recomp::guest_return(c);
}

template <class L>
void revalidate_map_areas(CpuState &c) {
  recomp::function_entry(c, L::revalidate_map_areas);
  for (u32 i = 0; i < L::map_area_count; ++i) {
    const u32 area = area_record<L>(i);
    c.esi = area;
    wr8(c, area + MapArea::flags, rd8(c, area + MapArea::flags) & ~area_rebuild_held);
    wr8(c, area + MapArea::state_byte, 0);
    if (!holds_span<L>(c, area)) {
      wr32(c, area + MapArea::x, 0xFFFFFFFFu);
    } else {
      const u8 time = rd8(c, area + MapArea::rebuild_time);
      wr32(c, area_companion<L>(area) + MapAreaCompanion::rebuild_countdown,
           time == 0xFF ? 0xFFFFFFFFu : time * countdown_points_per_unit);
    }
    recomp::service_check(c);
  }
  c.esi = area_table_end<L>();
  recomp::guest_return(c);
}

template <class L>
void build_map_areas(CpuState &c) {
  constexpr recomp::Routine self = L::build_map_areas;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::revalidate_map_areas, recomp::return_point(self, 1));

  constexpr u32 layer = terrain_layer<L>();
  u16 px = 0, py = 0;
  for (u32 cell = layer; cell < layer + MAP_LAYER_SIZE; ++cell) {
    const bool starts_span = terrain_code(c, cell) == span_cell_code && terrain_code(c, cell - 1) != span_cell_code &&
                             terrain_code(c, cell - MAP_COLUMNS) != span_cell_code &&
                             terrain_code(c, cell - MAP_COLUMNS - 1) == edge_cell_code;
    if (starts_span) {
      recomp::set_bx(c, px - 16u);
      recomp::set_dx(c, py - 16u);
      GUEST_CALL(c, L::find_area_slot, recomp::return_point(self, 2));
      const u32 area = c.edi;
      // A full table gives the span no area: the slot search then ends past
      // the area records, on the companions, which stay untouched.
      if (area != area_table_end<L>()) {
        const bool fresh = get(c, L::area_slot_reused) == 0;
        put(c, L::map_cell_pointer, cell);
        wr16(c, area + MapArea::x, px - 16u);
        wr16(c, area + MapArea::y, py - 16u);
        if (fresh) wr16(c, area + MapArea::axis, terrain_code(c, cell - 1) == edge_cell_code ? 16 : 0);
        c.esi = cell;
        GUEST_CALL(c, L::measure_area_block, recomp::return_point(self, 3));
        wr16(c, area + MapArea::width, c.eax + 32);
        wr16(c, area + MapArea::height, c.ebx + 32);
        if (fresh) {
          wr8(c, area + MapArea::flags, 0);
          const u16 full = rd16(c, area + MapArea::full_strength);
          wr16(c, area + MapArea::strength, full);
          if (full == 0) {
            wr16(c, area + MapArea::full_strength, default_full_strength);
            wr16(c, area + MapArea::strength, 0xFFFF);
          }
        }
      }
    }
    px = static_cast<u16>(px + 16);
    if (static_cast<i16>(px) >= 2048) {
      px = 0;
      py = static_cast<u16>(py + 16);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void find_area_slot(CpuState &c) {
  recomp::function_entry(c, L::find_area_slot);
  put(c, L::area_slot_reused, 0);
  const u16 x = recomp::bx(c);
  const u16 y = recomp::dx(c);
  for (u32 i = 0; i < L::map_area_count; ++i) {
    const u32 area = area_record<L>(i);
    if (rd16(c, area + MapArea::x) == x && rd16(c, area + MapArea::y) == y) {
      c.edi = area;
      put(c, L::area_slot_reused, 1);
      return recomp::guest_return(c);
    }
  }
  c.edi = area_table_end<L>();
  for (u32 i = 0; i < L::map_area_count; ++i) {
    const u32 area = area_record<L>(i);
    if (rd16(c, area + MapArea::x) == free_area) {
      c.edi = area;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void find_area_at_point(CpuState &c) {
  recomp::function_entry(c, L::find_area_at_point);
  find_area<L>(c, false);
}

template <class L>
void find_flagged_area_at_point(CpuState &c) {
  recomp::function_entry(c, L::find_flagged_area_at_point);
  find_area<L>(c, true);
}

KOLV_FOR_BOTH_RELEASES(measure_area_block)
KOLV_FOR_BOTH_RELEASES(build_map_areas)
KOLV_FOR_BOTH_RELEASES(find_area_slot)
KOLV_FOR_BOTH_RELEASES(revalidate_map_areas)
KOLV_FOR_BOTH_RELEASES(find_area_at_point)
KOLV_FOR_BOTH_RELEASES(find_flagged_area_at_point)

}  // namespace kolv
