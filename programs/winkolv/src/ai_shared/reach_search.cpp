// The reach search: from a map point's tile, a flood over the tiles that the
// terrain table lets a unit enter, until it meets the marker cell of a
// territory other than the point's own (CF clear) or runs out (CF set). Its
// work list lies on the guest stack and is dropped by reloading ESP; its
// visited map is the shared work block, one byte a cell.
#include "ai_shared/ai_setup.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 start_x = 0;
constexpr u32 start_y = 4;
constexpr u8 cell_taken = 255;
constexpr u32 map_row = 128;

enum Site : u32 { cell_of_start = 1, block, release_early, release_run_out, marker_test };

template <class L>
constexpr u32 layer_two() {
  return L::tile_map + reach_map_layer_size;
}

}  // namespace

template <class L>
void find_reachable_region_marker(CpuState& c) {
  static constexpr recomp::Routine self = L::find_reachable_region_marker;
  recomp::function_entry(c, self);
  put(c, L::reach_saved_esp, c.esp);
  wr32(c, L::reach_start_point + start_x, c.eax);
  wr32(c, L::reach_start_point + start_y, c.ebx);
  GUEST_CALL(c, L::point_to_cell_address, return_point(self, cell_of_start));
  recomp::push32(c, c.esi);
  c.ebx = reach_block_units;
  GUEST_CALL(c, L::allocate_memory_block, return_point(self, block));
  c.esi = recomp::pop32(c);

  const auto leave = [&c](bool ran_out) {
    GUEST_CALL(c, L::release_memory_block, return_point(self, ran_out ? release_run_out : release_early));
    c.esp = get(c, L::reach_saved_esp);
    c.cf = ran_out;
    recomp::guest_return(c);
  };
  if (c.cf) return leave(false);

  const u32 visited = get(c, L::work_block_address);
  c.ebx = visited;
  for (u32 n = 0; n < reach_block_units * 16; n += 4) wr32(c, visited + n, 0);
  c.edi = visited + reach_block_units * 16;
  c.esi -= L::tile_map;
  c.eax = 0;
  recomp::push32(c, c.esi);
  c.ecx = 1;
  for (;;) {
    if (c.ecx == 0) return leave(true);
    if (c.ecx >= reach_list_limit) return leave(false);
    const u32 cell = recomp::pop32(c);
    --c.ecx;
    if (cell < reach_first_cell || cell >= reach_end_cell) return leave(false);
    wr8(c, visited + cell, cell_taken);
    if ((rd8(c, layer_two<L>() + cell) & 0x7F) == reach_region_marker_code) {
      c.esi = cell;
      GUEST_CALL(c, L::marker_region_differs, return_point(self, marker_test));
      if (c.cf) return leave(false);
    }
    for (const u32 next : {cell + 1, cell - map_row, cell + map_row, cell - 1}) {
      if (rd8(c, visited + next) != 0) continue;
      if (rd8(c, L::terrain_property_table + (rd8(c, layer_two<L>() + next) & 0x7F)) != 0) continue;
      recomp::push32(c, next);
      ++c.ecx;
    }
    recomp::service_check(c);
  }
}

template <class L>
void marker_region_differs(CpuState& c) {
  constexpr recomp::Routine self = L::marker_region_differs;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = c.esi + layer_two<L>();
  GUEST_CALL(c, L::cell_to_point, return_point(self, 1));
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 2));
  recomp::push32(c, c.esi);
  c.eax = rd32(c, L::reach_start_point + start_x);
  c.ebx = rd32(c, L::reach_start_point + start_y);
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 3));
  const bool differ = recomp::pop32(c) != c.esi;
  recomp::pop_all_registers(c);
  c.cf = differ;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_reachable_region_marker)
KOLV_FOR_BOTH_RELEASES(marker_region_differs)

}  // namespace kolv
