// The per-frame grid of movers by coarse map cell, and the clearing of the
// module's three tables at level set-up.
#include "movers/mover_pool.h"
#include "movers/mover_record.h"

namespace kolv {
namespace {

inline constexpr u32 CELL_COUNT = 256;
inline constexpr u32 MOVERS_PER_CELL = 32;

// Marks every record of a table free; EAX = -1, ECX = 0 and EDI past the
// table afterwards.
void clear_table(CpuState& c, u32 table, u32 count, u32 record_size) {
  c.edi = table;
  c.eax = 0xFFFFFFFFu;
  for (c.ecx = count; c.ecx != 0; --c.ecx, c.edi += record_size) recomp::wr16(c, c.edi, free_record);
}

}  // namespace

template <class L>
void build_pool_cell_grid(CpuState& c) {
  recomp::function_entry(c, L::build_pool_cell_grid);
  for (u32 k = 0; k < CELL_COUNT; k += 4) recomp::wr32(c, L::mover_cell_counts + k, 0);
  for (c.ebx = 0; c.ebx < MOVER_COUNT; ++c.ebx) {
    c.esi = mover_record<L>(c.ebx);
    if (recomp::rd8(c, c.esi + Mover::x + 1) == 0xFF) continue;
    c.edx = recomp::rd8(c, c.esi + Mover::cell);
    c.eax = recomp::rd8(c, L::mover_cell_counts + c.edx);
    if (c.eax == MOVERS_PER_CELL) continue;
    recomp::wr8(c, L::mover_cell_counts + c.edx, c.eax + 1);
    recomp::wr8(c, L::mover_cell_lists + c.edx * MOVERS_PER_CELL + c.eax, c.ebx);
  }
  recomp::guest_return(c);
}

template <class L>
void clear_mover_pool(CpuState& c) {
  recomp::function_entry(c, L::clear_mover_pool);
  clear_table(c, L::mover_pool, MOVER_COUNT, MOVER_RECORD_SIZE);
  recomp::guest_return(c);
}

template <class L>
void clear_mover_spots(CpuState& c) {
  recomp::function_entry(c, L::clear_mover_spots);
  clear_table(c, L::mover_spot_table, MOVER_SPOT_COUNT, MOVER_SPOT_SIZE);
  recomp::guest_return(c);
}

template <class L>
void clear_roamer_table(CpuState& c) {
  recomp::function_entry(c, L::clear_roamer_table);
  clear_table(c, L::roamer_table, ROAMER_COUNT, ROAMER_RECORD_SIZE);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_pool_cell_grid)
KOLV_FOR_BOTH_RELEASES(clear_mover_pool)
KOLV_FOR_BOTH_RELEASES(clear_mover_spots)
KOLV_FOR_BOTH_RELEASES(clear_roamer_table)

}  // namespace kolv
