// The DOS link play's history of handled messages: the message store, its
// index and the link module's four-entry tables, emptied before the sides'
// records go over the link.
#include "pictures/zone_routes.h"

namespace kolv {

void reset_link_message_history(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::reset_link_message_history);
  // The frame: a byte pointer and two loop counters.
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 12;
  c.eax = 0;
  put(c, L::link_message_number, 0);
  put(c, L::link_store_write_offset, 0);
  put(c, L::link_index_slot, 0);
  put(c, L::link_history_word, 0);
  for (u32 i = 0; i < L::link_message_store_size; ++i) recomp::wr8(c, L::link_message_store + i, 0);
  recomp::wr32(c, c.ebp - 4, L::link_message_store + L::link_message_store_size);
  for (u32 i = 0; i < L::link_message_index_entries; ++i) {
    const u32 entry = L::link_message_index + 8 * i;
    recomp::wr32(c, entry, 0);
    recomp::wr16(c, entry + 4, 0);
    recomp::wr16(c, entry + 6, 0);
  }
  recomp::wr32(c, c.ebp - 8, L::link_message_index_entries);
  for (u32 i = 0; i < 4; ++i) {
    recomp::wr32(c, L::link_history_table_1 + 4 * i, 0);
    recomp::wr32(c, L::link_history_table_2 + 4 * i, 0);
    recomp::wr16(c, L::link_history_table_3 + 2 * i, 0);
    recomp::wr32(c, L::link_history_table_4 + 4 * i, 0);
    recomp::wr32(c, L::link_history_table_5 + 4 * i, 0);
  }
  recomp::wr32(c, c.ebp - 12, 4);
  recomp::set_logic_flags(c, 0, 4);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
