// The terrain test of a 32 x 32 pixel square of the map: the four tiles
// right of and below a tile corner, in the map's second layer.
#pragma once

#include "layout/layout.h"

namespace kolv::tile_squares {

inline constexpr u32 second_layer = 0x4000, row = 128;

// Snaps a coordinate to the nearest tile corner (16k + 8 goes down).
constexpr u32 snap(u32 v) { return (v + 7) & 0xFFF0u; }

// ESI = the first layer's cell of the corner: true when one of the four
// tiles refuses the square, tested in order with DL = each terrain code.
// A cell that lies past the map is not read and refuses nothing; the cells
// inside the map decide.
template <class L>
bool refused(CpuState& c) {
  const u32 offset = c.esi - L::tile_map;
  c.edx = 0;
  for (u32 step : {0u, 1u, row, row + 1}) {
    if (offset + step >= second_layer) continue;
    c.edx = recomp::rd8(c, c.esi + second_layer + step) & 0x7F;
    if (recomp::rd8(c, L::map_item_terrain_refusals + c.edx) != 0) return true;
  }
  return false;
}

// The test of the square at AX, BX with EDX and ESI kept: EAX and EBX are
// left on the snapped corner. False when the call of the cell lookup came
// back elsewhere.
template <class L>
[[nodiscard]] bool test_square(CpuState& c, recomp::Routine self, bool& blocked) {
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  c.eax = snap(c.eax);
  c.ebx = snap(c.ebx);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL_OR(c, L::map_cell_address, recomp::return_point(self, 1), false);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  blocked = refused<L>(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  return true;
}

}  // namespace kolv::tile_squares
