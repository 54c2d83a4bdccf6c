// The local player's sound cues: a cue starts only while the local side is in
// play and, in the DOS release, only once the previous cue's hold time has
// run out.
#include "orders/announcements.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Starts a sound cue for the local player and records its hold time. The numbered entries load a
// fixed cue into EAX and go through start_player_sound_cue, which drops the cue unless the local
// side's state is 255. The DOS release also drops it while cue_hold_countdown is nonzero. Both
// layers give EAX back unchanged.
constexpr u8 IN_PLAY = 255;
constexpr u32 CUE_ENTRY_SIZE = 4;

// Any cue other than 4, 6, 8 and 9 resolves to the routine of cue 7.
template <class L, u32 cue>
constexpr recomp::Routine cue_entry() {
  if constexpr (cue == 8) return L::start_player_sound_cue_8;
  else if constexpr (cue == 9) return L::start_player_sound_cue_9;
  else if constexpr (cue == 4) return L::start_player_sound_cue_4;
  else if constexpr (cue == 6) return L::start_player_sound_cue_6;
  else return L::start_player_sound_cue_7;
}

}  // namespace

template <class L>
void start_player_sound_cue(CpuState& c) {
  constexpr recomp::Routine self = L::start_player_sound_cue;
  recomp::function_entry(c, self);
  // An elimination changes the side's state from 255 to 2, which silences later cues.
  if (rd8(c, L::side_state + get(c, L::local_player_side)) != IN_PLAY) return recomp::guest_return(c);
  if constexpr (L::is_dos)
    if (get(c, L::cue_hold_countdown) != 0) return recomp::guest_return(c);
  const u32 cue = c.eax;
  push32(c, cue);
  if constexpr (L::is_dos) {
    // The second push lies on top of the stack when the DOS routine is entered, and the pop takes
    // it off again. The first push stays below it to restore EAX at the end.
    push32(c, cue);
    GUEST_CALL(c, L::play_cue_sound_dos, return_point(self, 1));
    c.edi = pop32(c);
  } else {
    // The Windows player is a cdecl call that may change registers, so all of them are kept around
    // it.
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::play_cue_sound_win, return_point(self, 1), cue);
    recomp::pop_all_registers(c);
    c.edi = c.eax;
  }
  // For cue 6 the entry is at offset 24 of the table and its hold byte at 26. EDI is left pointing
  // at the entry.
  c.edi = L::player_cue_table + CUE_ENTRY_SIZE * cue;
  // Both releases store the hold time, but only DOS tests it above.
  put(c, L::cue_hold_countdown, rd8(c, c.edi + 2));
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L, u32 cue>
void start_player_sound_cue_n(CpuState& c) {
  constexpr recomp::Routine self = cue_entry<L, cue>();
  recomp::function_entry(c, self);
  push32(c, c.eax);
  c.eax = cue;
  GUEST_CALL(c, L::start_player_sound_cue, return_point(self, 1));
  c.eax = pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_player_sound_cue)
template void start_player_sound_cue_n<Dos, 4>(CpuState&);
template void start_player_sound_cue_n<Dos, 6>(CpuState&);
template void start_player_sound_cue_n<Dos, 7>(CpuState&);
template void start_player_sound_cue_n<Dos, 8>(CpuState&);
template void start_player_sound_cue_n<Dos, 9>(CpuState&);
// Cue 4 has an instantiation for DOS only.
template void start_player_sound_cue_n<Win, 6>(CpuState&);
template void start_player_sound_cue_n<Win, 7>(CpuState&);
template void start_player_sound_cue_n<Win, 8>(CpuState&);
template void start_player_sound_cue_n<Win, 9>(CpuState&);

}  // namespace kolv
