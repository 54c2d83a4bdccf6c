// Impact sounds are taken in turn from a cycle of eight and played only
// when the point is on screen; impact marks live in a table of 50 slots.
#include "impacts/impact_marks.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

template <class L>
void pick_impact_sound(CpuState& c) {
  const u8 index = get(c, L::impact_sound_index);
  c.eax = rd8(c, L::impact_sounds + index);
  // The mask wraps the cycle: after index 7, (7 + 1) & 7 gives 0 again.
  put(c, L::impact_sound_index, (index + 1u) & 7u);
}

// The saves come before the pick because the pick overwrites EAX. On failure the pops are skipped,
// so the caller must return at once without a guest return of its own.
template <class L>
bool request_impact_sound(CpuState& c, recomp::Routine self, u32 site) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  pick_impact_sound<L>(c);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, site), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {c.eax}, return_point(self, site)), false);
    recomp::pop_all_registers(c);
  }
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  return true;
}

template <class L>
void play_impact_sound_if_visible(CpuState& c) {
  constexpr recomp::Routine self = L::play_impact_sound_if_visible;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
  if (c.cf || get(c, L::sound_effects_on) == 0) return recomp::guest_return(c);
  if (!request_impact_sound<L>(c, self, 2)) return;
  recomp::guest_return(c);
}

// CF = 0 with EDI = the first free slot, or CF = 1 with EDI 500 bytes past the table's start when
// all 50 are taken. The slot stays free until the caller writes its x, and ECX is lost to the
// count, which is why add_impact_mark keeps a copy.
template <class L>
void find_free_impact_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_impact_mark);
  c.edi = L::impact_mark_table;
  for (c.ecx = IMPACT_MARK_SLOTS; c.ecx != 0; --c.ecx, c.edi += IMPACT_MARK_SLOT_SIZE) {
    if (rd16(c, c.edi) == free_impact_mark) {
      c.cf = false;
      return recomp::guest_return(c);
    }
  }
  c.cf = true;
  recomp::guest_return(c);
}

// Only the x word of each slot is written; the other fields keep stale values until a new mark
// fills them. AX, ECX and EBP are not preserved.
template <class L>
void reset_impact_marks(CpuState& c) {
  recomp::function_entry(c, L::reset_impact_marks);
  recomp::set_ax(c, free_impact_mark);
  c.ebp = L::impact_mark_table;
  for (c.ecx = IMPACT_MARK_SLOTS; c.ecx != 0; --c.ecx, c.ebp += IMPACT_MARK_SLOT_SIZE) wr16(c, c.ebp, free_impact_mark);
  recomp::guest_return(c);
}

// The template bodies live in this file, so other files can link only to the instantiations listed
// here.
KOLV_FOR_BOTH_RELEASES(play_impact_sound_if_visible)
KOLV_FOR_BOTH_RELEASES(find_free_impact_mark)
KOLV_FOR_BOTH_RELEASES(reset_impact_marks)
KOLV_FOR_BOTH_RELEASES(pick_impact_sound)
template bool request_impact_sound<Dos>(CpuState&, recomp::Routine, u32);
template bool request_impact_sound<Win>(CpuState&, recomp::Routine, u32);

}  // namespace kolv
