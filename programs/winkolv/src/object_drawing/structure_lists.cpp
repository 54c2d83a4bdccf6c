// Both structure lists are filled with -1 and their write pointers put back
// at their starts; a side's working structures are those in use that it
// owns with a pool not empty.
#include "object_drawing/structure_lists.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::wr32;

template <class L>
void reset_structure_lists(CpuState& c) {
  recomp::function_entry(c, L::reset_structure_lists);
  c.esi = L::empty_structure_list;
  c.edi = L::partial_structure_list;
  recomp::put(c, L::empty_structure_list_end, c.esi);
  recomp::put(c, L::partial_structure_list_end, c.edi);
  for (c.ecx = STRUCTURE_LIST_LENGTH; c.ecx != 0; --c.ecx) {
    wr32(c, c.esi, free_list_slot);
    wr32(c, c.edi, free_list_slot);
    c.esi += 4;
    c.edi += 4;
  }
  recomp::guest_return(c);
}

template <class L>
void count_live_structures_per_side(CpuState& c) {
  recomp::function_entry(c, L::count_live_structures_per_side);
  c.eax = 0;
  wr32(c, L::live_structure_counts, 0);
  c.esi = L::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.esi += STRUCTURE_RECORD_SIZE) {
    if (rd8(c, c.esi + StructureRecord::type_index) == free_structure) continue;
    const u8 side = structure_side(c, c.esi);
    if (side == no_side || rd16(c, c.esi + StructureRecord::pool_current) == 0) continue;
    // Owner bytes are 0-4, so the side is 0-3 here.
    c.edi = L::live_structure_counts + side;
    c.eax = rd8(c, c.edi) + 1u;
    recomp::wr8(c, c.edi, c.eax);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_structure_lists)
KOLV_FOR_BOTH_RELEASES(count_live_structures_per_side)

}  // namespace kolv
