// Searches over a territory: the first placeable tile of a terrain code in
// its rectangle, and the nearest bordering territory of a side.
#include <algorithm>

#include "ai_decisions/upkeep.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 tile_size = 16;
constexpr u32 map_tiles = 128;
constexpr u32 second_layer = 0x4000;
constexpr u8 terrain_code_mask = 0x7F;
constexpr u32 neighbour_list_entries = 64;
constexpr u16 region_not_in_use = 0xFFFF;
constexpr u8 first_shared_owner = 4;

// The first column and row of a rectangle are examined whatever its far edges
// say, so a rectangle that starts past the map starts at its last tile.
u32 near_edge(u32 tiles) { return std::min(tiles, map_tiles - 1) * tile_size; }

}  // namespace

namespace {

// The scan over the rectangle's tiles, row by row, from (EAX, EBX); with
// `at_row_step` it starts with the step to the next row instead.
template <class L>
void scan_terrain_tiles(CpuState& c, bool at_row_step) {
  constexpr recomp::Routine self = L::find_terrain_tile_in_region;
  for (bool row_step = at_row_step;; row_step = false) {
    if (!row_step) {
      push32(c, c.eax);
      push32(c, c.ebx);
      GUEST_CALL(c, L::tile_cell_of_point, return_point(self, 1));
      c.ebx = pop32(c);
      c.eax = pop32(c);
      recomp::set_cl(c, rd8(c, c.esi + second_layer) & terrain_code_mask);
      if (recomp::cl(c) == get(c, L::sought_terrain_code)) {
        wr32(c, L::side_region_table, c.edi);
        put(c, L::placement_region_override, 1);
        recomp::push_all_registers(c);
        GUEST_CALL(c, L::check_placement_at_point, return_point(self, 2));
        recomp::pop_all_registers(c);
        put(c, L::placement_region_override, 0);
        if (!c.cf) {
          wr8(c, c.esi + second_layer, rd8(c, c.esi + second_layer) & 0x80);
          c.cf = 0;
          return recomp::guest_return(c);
        }
      }
      c.eax += tile_size;
      // The ends are read back as the game does, and held to the map's edge.
      if (c.eax < std::min(rd32(c, L::view_rect + 8), map_tiles * tile_size)) {
        recomp::service_check(c);
        continue;
      }
      c.eax = rd16(c, c.edi + 0);
      c.eax = std::min(c.eax, map_tiles - 1);
    }
    // The row step: the left word (in AX) in pixels, and down one row.
    c.eax <<= 4;
    c.ebx += tile_size;
    if (static_cast<i32>(c.ebx) < std::min(static_cast<i32>(rd32(c, L::view_rect + 12)),
                                           static_cast<i32>(map_tiles * tile_size))) {
      recomp::service_check(c);
      continue;
    }
    break;
  }
  // Nothing found: EAX is the left edge in pixels, as the row step loads it.
  c.eax = static_cast<u32>(rd16(c, c.edi + 0)) * tile_size;
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void find_terrain_tile_in_region(CpuState& c) {
  recomp::function_entry(c, L::find_terrain_tile_in_region);
  put(c, L::sought_terrain_code, recomp::cl(c));
  // The ends are kept as the rectangle gives them; the scan holds itself to
  // the map.
  wr32(c, L::view_rect + 8, static_cast<u32>(rd16(c, c.edi + 4)) * tile_size);
  wr32(c, L::view_rect + 12, static_cast<u32>(rd16(c, c.edi + 6)) * tile_size);
  c.eax = near_edge(rd16(c, c.edi + 0));
  c.ebx = near_edge(rd16(c, c.edi + 2));
  scan_terrain_tiles<L>(c, false);
}

// The DOS release's second entry, inside the row step.
void find_terrain_tile_row_step(CpuState& c) {
  recomp::function_entry(c, Dos::find_terrain_tile_row_step);
  scan_terrain_tiles<Dos>(c, true);
}

void find_nearest_neighbour_region(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::find_nearest_neighbour_region;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  push32(c, c.ebp);
  push32(c, c.edi);
  c.eax = recomp::ax(c);
  c.ebx = recomp::bx(c);
  wr32(c, L::view_rect, c.eax);
  wr32(c, L::view_rect + 4, c.ebx);
  push32(c, c.edx);
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
  GUEST_CALL(c, L::match_unit_regions, return_point(self, 2));
  c.edx = pop32(c);
  const u32 count = get(c, L::neighbour_region_count);
  if (count == 0) {
    c.cf = 1;
  } else {
    c.ebp = 0xFFFFFFFFu;
    c.edi = 0xFFFFFFFFu;
    c.esi = L::neighbour_region_list;
    recomp::set_cl(c, count);
    recomp::set_ch(c, recomp::dl(c));
    for (u32 entry = 0;; ++entry) {
      push32(c, c.esi);
      push32(c, c.ecx);
      const u32 region = rd32(c, c.esi);
      const u8 owner = rd8(c, region + Region::owner);
      if (rd16(c, region) != region_not_in_use && (owner >= first_shared_owner || owner == recomp::ch(c))) {
        const i32 dx = static_cast<i16>(rd8(c, region + Region::target_tile_x) * tile_size -
                                        rd32(c, L::view_rect));
        const i32 dy = static_cast<i16>(rd8(c, region + Region::target_tile_y) * tile_size -
                                        rd32(c, L::view_rect + 4));
        const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
        if (d < c.ebp) {
          c.ebp = d;
          c.edi = region;
        }
      }
      c.ecx = pop32(c);
      c.esi = pop32(c);
      c.esi += 4;
      recomp::set_cl(c, recomp::cl(c) - 1u);
      // A count past the list's 64 entries stops at its end.
      if (recomp::cl(c) == 0 || entry + 1 == neighbour_list_entries) break;
      recomp::service_check(c);
    }
    if (c.edi == 0xFFFFFFFFu) {
      c.cf = 1;
    } else {
      c.eax = c.edi;
      c.cf = 0;
    }
  }
  c.edi = pop32(c);
  c.ebp = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.esi = pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_terrain_tile_in_region)

}  // namespace kolv
