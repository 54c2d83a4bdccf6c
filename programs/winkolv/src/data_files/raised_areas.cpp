// Raised areas: the level-start pass, the cell bitmaps and the cell list.
//
// Each marked cell owns an 8-byte entry in the cell list: +0 the cell's
// layer-1 address (-1 once it collapsed), +4 its area, +5 its strength, +6
// a random variant 0-15 for its top graphic. Each area owns a slice of the
// list, sized by the level-start pass from the bitmaps; entries follow the
// drawing order. Entries are recorded only during that pass, so strengths
// and variants survive every later redraw.
#include "data_files/raised_areas.h"

#include <algorithm>

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace field = raised_field;

constexpr u32 cells_per_area = 1024;

// The byte and the mask of cell n's bit.
struct CellBit {
  u32 byte;
  u8 mask;
};
CellBit cell_bit(CpuState& c) {
  const u16 n = recomp::ax(c);
  return {c.esi + field::cell_bits + (n >> 3), static_cast<u8>(0x80u >> (n & 7))};
}

void set_result_flags(CpuState& c, u8 result) {
  c.cf = 0, c.of = 0;
  c.zf = result == 0;
  c.sf = (result & 0x80) != 0;
  c.last_result = result;
}

}  // namespace

template <class L>
void compute_raised_cell_slices(CpuState& c) {
  recomp::function_entry(c, L::compute_raised_cell_slices);
  c.ebp = L::raised_area_table;
  c.ebx = 0;
  for (c.ecx = raised_area_count; c.ecx != 0; --c.ecx) {
    wr32(c, c.ebp + field::cell_slice, c.ebx);
    const u32 areas_left = c.ecx;
    c.eax = 0;
    c.esi = c.ebp;
    for (c.ecx = cells_per_area; c.ecx != 0; --c.ecx) {
      GUEST_CALL(c, L::test_raised_cell_bit, recomp::return_point(L::compute_raised_cell_slices, 1));
      if (!c.zf) c.ebx += 8;
      c.eax += 1;
      recomp::service_check(c);
    }
    c.ecx = areas_left;
    c.ebp += raised_area_size;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void draw_all_raised_areas(CpuState& c) {
  recomp::function_entry(c, L::draw_all_raised_areas);
  GUEST_CALL(c, L::compute_raised_cell_slices, recomp::return_point(L::draw_all_raised_areas, 1));
  c.ebp = L::raised_area_table;
  put(c, L::raised_record_cells, 1);
  for (c.ecx = raised_area_count; c.ecx != 0; --c.ecx) {
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::draw_raised_area, recomp::return_point(L::draw_all_raised_areas, 2));
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebp += raised_area_size;
    recomp::service_check(c);
  }
  put(c, L::raised_record_cells, 0);
  recomp::guest_return(c);
}

template <class L>
void test_raised_cell_bit(CpuState& c) {
  recomp::function_entry(c, L::test_raised_cell_bit);
  const CellBit bit = cell_bit(c);
  set_result_flags(c, rd8(c, bit.byte) & bit.mask);
  recomp::guest_return(c);
}

void set_raised_cell_bit(CpuState& c) {
  recomp::function_entry(c, Dos::set_raised_cell_bit);
  const CellBit bit = cell_bit(c);
  const u8 result = rd8(c, bit.byte) | bit.mask;
  wr8(c, bit.byte, result);
  set_result_flags(c, result);
  recomp::guest_return(c);
}

template <class L>
void clear_raised_cell_bit(CpuState& c) {
  recomp::function_entry(c, L::clear_raised_cell_bit);
  const CellBit bit = cell_bit(c);
  const u8 result = rd8(c, bit.byte) & static_cast<u8>(~bit.mask);
  wr8(c, bit.byte, result);
  set_result_flags(c, result);
  recomp::guest_return(c);
}

template <class L>
void begin_raised_cells(CpuState& c) {
  recomp::function_entry(c, L::begin_raised_cells);
  const u32 start = rd32(c, c.ebp + field::cell_slice);
  if (get(c, L::raised_record_cells) != 0) {
    recomp::set_ax(c, c.ebp - L::raised_area_table);
    recomp::divide_u8(c, raised_area_size);
    put(c, L::raised_area_index, recomp::al(c));
    const bool last = c.ebp == L::raised_area_table + (raised_area_count - 1) * raised_area_size;
    const u32 end = last ? raised_slices_end : rd32(c, c.ebp + raised_area_size + field::cell_slice);
    // A level that marks more cells than the list holds records no entry
    // past its slices.
    const u32 from = std::min(start, raised_slices_end), to = std::min(end, raised_slices_end);
    c.edi = get(c, L::raised_cell_list) + start;
    c.ecx = 0;
    if (to > from) {
      c.ebx = to - from;
      recomp::set_ax(c, 0xFFFF);
      c.ecx = (to - from) / 2;
      recomp::store_string(c, 2, 1);
    }
  }
  put(c, L::raised_cell_cursor, start);
  c.eax = start;
  recomp::guest_return(c);
}

template <class L>
void record_raised_cell(CpuState& c) {
  recomp::function_entry(c, L::record_raised_cell);
  if (get(c, L::raised_record_cells) == 0) return recomp::guest_return(c);
  const u32 eax = c.eax, ebx = c.ebx;
  const u32 cursor = get(c, L::raised_cell_cursor);
  const u32 entry = get(c, L::raised_cell_list) + cursor;
  // Past the slices (a level with more marked cells than the list holds)
  // nothing is written; the draw is made all the same.
  const bool fits = cursor < raised_slices_end;
  if (fits) {
    wr32(c, entry, c.edi);
    wr8(c, entry + 5, rd8(c, c.ebp + field::strength));
    wr8(c, entry + 4, get(c, L::raised_area_index));
  }
  GUEST_CALL(c, L::random_next, recomp::return_point(L::record_raised_cell, 1));
  if (fits) wr8(c, entry + 6, recomp::al(c) & 15);
  const u32 next = cursor + 8;
  put(c, L::raised_cell_cursor, next);
  c.cf = next < cursor, c.zf = next == 0, c.sf = next >> 31, c.of = 0;
  c.last_result = static_cast<u8>(next);
  c.eax = eax, c.ebx = ebx;
  recomp::guest_return(c);
}

template void compute_raised_cell_slices<Dos>(CpuState&);
template void compute_raised_cell_slices<Win>(CpuState&);
template void draw_all_raised_areas<Dos>(CpuState&);
template void draw_all_raised_areas<Win>(CpuState&);
template void test_raised_cell_bit<Dos>(CpuState&);
template void test_raised_cell_bit<Win>(CpuState&);
template void clear_raised_cell_bit<Dos>(CpuState&);
template void clear_raised_cell_bit<Win>(CpuState&);
template void begin_raised_cells<Dos>(CpuState&);
template void begin_raised_cells<Win>(CpuState&);
template void record_raised_cell<Dos>(CpuState&);
template void record_raised_cell<Win>(CpuState&);

}  // namespace kolv
