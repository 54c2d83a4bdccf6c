// The blend table, filled at each graphics set-up of a level: rows 0-3 paint
// the side's colour plus one, row 4 colour 0, row 5 lets the terrain through.
#include "render/renderer_tables.h"

namespace kolv {

using recomp::rd8;
using recomp::wr8;

namespace {

// 256 bytes of one value upward from EDI (a repeated byte store).
void store_row(CpuState& c, u8 value) {
  for (u32 i = 0; i < blend_row_size; ++i) wr8(c, c.edi++, value);
}

}  // namespace

template <class L>
void fill_blend_table(CpuState& c) {
  recomp::function_entry(c, L::fill_blend_table);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 4;
  c.edi = L::blend_table;
  for (u32 side = 0; side < 4; ++side) {
    recomp::set_al(c, rd8(c, L::side_overview_colours + side) + 1);
    store_row(c, recomp::al(c));
  }
  c.eax = 0;
  store_row(c, 0);
  for (c.ecx = blend_row_size; c.ecx != 0; --c.ecx) {
    wr8(c, c.edi++, c.eax);
    ++c.eax;
    if (c.ecx != 1) recomp::service_check(c);
  }
  c.eax = recomp::rd32(c, L::side_overview_colours);
  recomp::wr32(c, L::territory_fill_colours, c.eax);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(fill_blend_table)

}  // namespace kolv
