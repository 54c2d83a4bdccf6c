// The home site of a side whose elimination starts: its structure loses its
// type, the home block's terrain 16 becomes 19, and every side's relation
// bytes for it are closed in the sequence step records.
#include "orders/sides.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 SECOND_LAYER = 0x4000;
constexpr u32 MAP_ROW = 128;
constexpr u32 LAYER_SIZE = 128 * 128;
constexpr u32 BLOCK_ROWS = 11;
constexpr u32 BLOCK_COLUMNS = 10;
constexpr u8 HOME_TERRAIN = 16;
constexpr u8 CLEARED_TERRAIN = 19;
constexpr u32 STRUCTURE_TYPE_INDEX = 4;

}  // namespace

template <class L>
void remove_home_structure(CpuState& c) {
  constexpr recomp::Routine self = L::remove_home_structure;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax += 16;
  c.ebx += 16;
  put(c, L::structure_search_flag, 1);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  put(c, L::structure_search_flag, 0);
  if (c.cf) {
    c.ebp = get(c, L::saved_record_pointer);
    wr8(c, c.ebp + STRUCTURE_TYPE_INDEX, 0xFF);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The block is ten cells wide and eleven high from the cell of (x, y - 32);
// a row that runs past the map's right edge goes on in the next map row, and
// cells outside the map are left alone.
template <class L>
void convert_home_terrain(CpuState& c) {
  constexpr recomp::Routine self = L::convert_home_terrain;
  recomp::function_entry(c, self);
  recomp::set_bx(c, recomp::bx(c) - 32u);
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  c.edi = c.esi + SECOND_LAYER;
  const u32 layer = L::tile_map + SECOND_LAYER;
  for (u32 row = 0; row < BLOCK_ROWS; ++row, recomp::service_check(c)) {
    const u32 first = c.edi + MAP_ROW * row;
    for (u32 k = 0; k < BLOCK_COLUMNS; ++k) {
      const u32 cell = first + k;
      if (cell - layer >= LAYER_SIZE) continue;
      const u8 byte = rd8(c, cell);
      if ((byte & 0x7F) == HOME_TERRAIN) wr8(c, cell, (byte & 0x80) | CLEARED_TERRAIN);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void close_side_sequence_steps(CpuState& c) {
  recomp::function_entry(c, L::close_side_sequence_steps);
  if constexpr (!L::is_dos) {
    c.eax &= 3;
    c.cf = 0;
    wr8(c, L::side_out_flags + c.eax, 0xFF);
  }
  const u8 side = recomp::al(c);
  const bool first = static_cast<i8>(side - 1) < 0;
  const bool second = !first && static_cast<i8>(side - 2) < 0;
  const bool third = !first && !second && static_cast<i8>(side - 3) < 0;
  c.eax = first ? 62 : second ? 63 : third ? 64 : 65;
  const u32 from = first || third ? 5 : 10;
  for (const u32 run : {L::step_record_run_3, L::step_record_run_2, L::step_record_run_1})
    for (u32 k = 0; k < 4; ++k) wr8(c, run + STEP_RECORD_SIZE * (from + k) + c.eax, 0xFF);
  for (const u32 run : {L::step_record_run_1, L::step_record_run_3, L::step_record_run_2})
    for (u32 k = 0; k < 4; ++k) wr8(c, run + STEP_RECORD_SIZE * k + c.eax, 0xFF);
  recomp::guest_return(c);
}

template <class L, u32 offset>
void mark_step_record_byte(CpuState& c) {
  constexpr recomp::Routine entries[] = {L::mark_step_record_byte_62, L::mark_step_record_byte_63,
                                         L::mark_step_record_byte_64, L::mark_step_record_byte_65,
                                         L::mark_step_record_byte};
  recomp::function_entry(c, entries[offset - 62]);
  wr8(c, c.edi + offset, 0xFF);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(remove_home_structure)
KOLV_FOR_BOTH_RELEASES(convert_home_terrain)
KOLV_FOR_BOTH_RELEASES(close_side_sequence_steps)
template void mark_step_record_byte<Dos, 62>(CpuState&);
template void mark_step_record_byte<Dos, 63>(CpuState&);
template void mark_step_record_byte<Dos, 64>(CpuState&);
template void mark_step_record_byte<Dos, 65>(CpuState&);
template void mark_step_record_byte<Dos, 66>(CpuState&);
template void mark_step_record_byte<Win, 62>(CpuState&);
template void mark_step_record_byte<Win, 63>(CpuState&);
template void mark_step_record_byte<Win, 64>(CpuState&);
template void mark_step_record_byte<Win, 65>(CpuState&);
template void mark_step_record_byte<Win, 66>(CpuState&);

}  // namespace kolv
