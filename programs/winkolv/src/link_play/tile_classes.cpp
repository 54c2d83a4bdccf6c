// The tile class table of a level: the world type's three class lists of
// tile image numbers, each ended by 0xFFFF, turned into one class byte per
// tile image number.
#include "link_play/game_module.h"

namespace kolv {

using recomp::rd16;
using recomp::wr32;
using recomp::wr8;

// Every entry 255, then class 0, 1 and 2 from the lists in turn, so that a
// tile named in two lists keeps the later list's class. Numbers past the
// table (512 and up) are passed over; a list that runs on without its end
// marker ends after tile_class_list_limit numbers. EAX, ECX, ESI and EDI
// changed.
template <class L>
void build_tile_class_table(CpuState& c) {
  recomp::function_entry(c, L::build_tile_class_table);
  c.eax = 0xFFFFFFFFu;
  c.edi = L::TileClassTable;
  for (c.ecx = tile_class_entries / 4; c.ecx != 0; --c.ecx, c.edi += 4) wr32(c, c.edi, c.eax);
  c.esi = get(c, L::tile_class_lists);
  for (u32 k = 0; k < 3; ++k) {
    for (u32 n = 0; n < tile_class_list_limit; ++n) {
      recomp::set_ax(c, rd16(c, c.esi));
      c.esi += 2;
      const u16 tile = recomp::ax(c);
      if (tile == tile_class_list_end) break;
      if (tile < tile_class_entries) wr8(c, L::TileClassTable + tile, k);
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_tile_class_table)

}  // namespace kolv
