// The candidate list: the entries of nine coarse cells' lists of objects,
// map items or movers, copied one cell after the other and ended by 255.
// The offsets are applied to the base cell; cells outside 0-255 are left
// out, and so is every cell from the one that would take the list past 288
// entries.
#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

namespace {

inline constexpr u32 CELL_COUNT = 256;
inline constexpr u32 CELL_LIST_SIZE = 32;
inline constexpr u32 GATHERED_CELLS = 9;
inline constexpr i32 MOST_CANDIDATES = 288;
inline constexpr u8 END_OF_CANDIDATES = 255;

// Gathers from `lists`/`counts` around the base cell in DX with the nine
// offsets at ESI, leaving the registers as the game's loop leaves them.
template <class L>
void gather(CpuState& c, u32 lists, u32 counts) {
  const u32 base = c.edx & 0xFFFF;
  c.edi = L::candidate_list;
  i32 total = 0;
  for (u32 cell = 0; cell < GATHERED_CELLS; ++cell) {
    c.eax = static_cast<u32>(static_cast<i32>(static_cast<i16>(rd16(c, c.esi))));
    c.esi += 2;
    const i32 index = static_cast<i32>(base + c.eax);
    if (index < 0 || index >= static_cast<i32>(CELL_COUNT)) continue;
    const u8 count = rd8(c, counts + index);
    if (count == 0) continue;
    total += count;
    if (total > MOST_CANDIDATES) continue;
    // A forward byte copy, as the game's string move makes it.
    const u32 from = lists + static_cast<u32>(index) * CELL_LIST_SIZE;
    for (u32 k = 0; k < count; ++k) wr8(c, c.edi++, rd8(c, from + k));
  }
  c.edx = base;
  c.ecx = 0;
  wr8(c, c.edi, END_OF_CANDIDATES);
}

}  // namespace

template <class L>
void gather_cell_objects(CpuState& c) {
  recomp::function_entry(c, L::gather_cell_objects);
  gather<L>(c, L::cell_object_lists, L::cell_object_counts);
  recomp::guest_return(c);
}

template <class L>
void gather_objects_around_cell(CpuState& c) {
  recomp::function_entry(c, L::gather_objects_around_cell);
  c.esi = L::around_cell_offsets;
  gather_cell_objects<L>(c);
}

// The DOS release's entry on an object's own cell (no caller reaches it).
void gather_cell_objects_of_object(CpuState& c) {
  recomp::function_entry(c, Dos::gather_cell_objects_of_object);
  c.esi = Dos::object_cell_offsets;
  c.edx = rd8(c, c.ebp + ObjectRecord::coarse_cell);
  gather_cell_objects<Dos>(c);
}

template <class L>
void gather_cell_map_items(CpuState& c) {
  recomp::function_entry(c, L::gather_cell_map_items);
  c.edx = rd8(c, c.ebp + ObjectRecord::coarse_cell);
  gather<L>(c, L::cell_map_item_lists, L::cell_map_item_counts);
  recomp::guest_return(c);
}

template <class L>
void gather_cell_movers(CpuState& c) {
  recomp::function_entry(c, L::gather_cell_movers);
  c.edx = rd8(c, c.ebp + ObjectRecord::coarse_cell);
  gather<L>(c, L::cell_mover_lists, L::cell_mover_counts);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(gather_cell_objects)
KOLV_FOR_BOTH_RELEASES(gather_objects_around_cell)
KOLV_FOR_BOTH_RELEASES(gather_cell_map_items)
KOLV_FOR_BOTH_RELEASES(gather_cell_movers)

}  // namespace kolv
