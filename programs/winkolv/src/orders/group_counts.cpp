// The per-side group counts: groups whose first member is a live object of
// the side, split by that member's mode.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/sides.h"

namespace kolv {

using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// Recounts everything from zero on each run, in four tables of four bytes with one byte per side.
// A group that passes the checks adds one to table 0, the total, and one to a table chosen by
// mode. Its first member alone decides the side and the mode.
template <class L>
void count_units_per_side(CpuState& c) {
  recomp::function_entry(c, L::count_units_per_side);
  for (u32 k = 0; k < 4; ++k) wr32(c, L::group_count_tables + 4 * k, 0);
  c.esi = L::group_table;
  for (recomp::set_cl(c, GROUP_COUNT); recomp::cl(c) != 0;
       c.esi += GROUP_RECORD_SIZE, recomp::set_cl(c, recomp::cl(c) - 1), recomp::service_check(c)) {
    const u8 first = rd8(c, c.esi + GroupRecord::first_member);
    if (rd8(c, c.esi + GroupRecord::member_count) == 0 || first == empty_member) continue;
    c.ebp = L::object_table + static_cast<u16>(first * OBJECT_RECORD_SIZE);
    const u8 flags = rd8(c, c.ebp + ObjectRecord::side_flags);
    c.eax = flags & side_mask;
    if ((flags & present_on_map) == 0) continue;
    wr8(c, L::group_count_tables + c.eax, rd8(c, L::group_count_tables + c.eax) + 1u);
    const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
    // Mode 1 counts in table 1, mode 2 in table 2, the rest in table 3: side 2 in mode 1 raises
    // bytes 2 and 4 + 2 = 6.
    c.edi = L::group_count_tables + 4 * (mode == 1 ? 1 : mode == 2 ? 2 : 3);
    wr8(c, c.edi + c.eax, rd8(c, c.edi + c.eax) + 1u);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(count_units_per_side)

}  // namespace kolv
