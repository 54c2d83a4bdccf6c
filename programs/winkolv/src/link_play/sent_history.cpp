// The history of the pieces the DOS link has sent: a ring of 512 entries,
// each naming a piece's sequence number and where its bytes lie in the
// pool. Lookups go from the newest entry backwards, so the newest entry of
// a sequence number wins.
#include "link_play/serial_reliable.h"

namespace kolv {

using L = Dos;
using recomp::get;

void find_sent_message(CpuState& c) {
  constexpr recomp::Routine self = L::find_sent_message;
  recomp::function_entry(c, self);
  const u32 wanted = c.eax;
  u32 slot = get(c, L::sent_next_slot);
  for (u32 count = 0; count < sent_history_entries; ++count) {
    slot = slot == 0 ? sent_history_entries - 1 : slot - 1;
    if (recomp::rd32(c, L::SentMessageTable + sent_history_entry_bytes * slot) == wanted) {
      recomp::set_ax(c, slot);
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  recomp::set_ax(c, 0xFFFF);
  recomp::guest_return(c);
}

void advance_sent_slot(CpuState& c) {
  recomp::function_entry(c, L::advance_sent_slot);
  const u32 at = c.eax;
  u16 slot = static_cast<u16>(recomp::rd16(c, at) + 1);
  if (slot == sent_history_entries) slot = 0;
  recomp::wr16(c, at, slot);
  recomp::guest_return(c);
}

}  // namespace kolv
