// The formation offset tables: each of the five 15 x 15 grids of slot
// numbers becomes a table of 20 offset words (row in the high byte, shifted
// by the formation's row shift; column in the low byte).
#include "object_actions/group_records.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 formations = 5;
constexpr u32 grid_side = 15;
constexpr u32 grid_cells = grid_side * grid_side;
constexpr u32 formation_slots = 20;
constexpr u32 table_bytes = 2 * formation_slots;
constexpr i32 edge = 7;

}  // namespace

template <class L>
void build_formation_offsets(CpuState& c) {
  static constexpr recomp::Routine self = L::build_formation_offsets;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < formations; ++i) {
    put(c, L::current_row_shift, rd8(c, L::formation_row_shift + i));
    c.esi = L::formation_grid + grid_cells * i;
    c.ebp = L::formation_offsets + table_bytes * i;
    GUEST_CALL(c, L::build_formation_offset_table, return_point(self, 1 + i));
  }
  recomp::guest_return(c);
}

template <class L>
void build_formation_offset_table(CpuState& c) {
  recomp::function_entry(c, L::build_formation_offset_table);
  i32 row = -edge, column = -edge;
  for (u32 cell = 0; cell < grid_cells; ++cell) {
    const u8 slot = rd8(c, c.esi);
    c.esi += 1;
    // Slot numbers above 20 would write past the table: they are skipped.
    if (slot != 0 && slot <= formation_slots) {
      const u32 shift = get(c, L::current_row_shift) & 31u;
      const u8 row_byte = static_cast<u8>(static_cast<u32>(static_cast<u8>(row)) << shift);
      recomp::wr16(c, c.ebp + 2u * (slot - 1u), u32{row_byte} << 8 | static_cast<u8>(column));
    }
    if (++column > edge) {
      column = -edge;
      ++row;
    }
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_formation_offsets)
KOLV_FOR_BOTH_RELEASES(build_formation_offset_table)

}  // namespace kolv
