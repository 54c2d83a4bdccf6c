// The front end's stereo pairs: while the front end's sounds are on, every
// sounding effect is stopped and two effects start one after the other, the
// first panned fully left and the second fully right. The Windows release
// has no pan: its copies hand the pan to an empty hook, so both effects
// sound as they start.
#pragma once

#include <utility>

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 pan_left = 0, pan_right = 255;
inline constexpr u32 no_effect_started = 0xFFFFFFFF;

namespace stereo_pair_detail {

// Starts `effect` and leaves its handle (or -1) in EAX; the Windows copy
// saves every register around the start and keeps the handle in its
// scratch word.
template <class L>
[[nodiscard]] bool start_effect(CpuState& c, u32 effect, u32 return_address) {
  if constexpr (L::is_dos) {
    c.eax = effect;
    return recomp::call_guest(c, L::play_sound_effect_dos, return_address);
  } else {
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::play_sound_effect_win, {effect}, return_address)) return false;
    put(c, L::effect_handle_scratch, c.eax);
    recomp::pop_all_registers(c);
    c.eax = get(c, L::effect_handle_scratch);
    return true;
  }
}

// Pans the effect whose handle is in EAX.
template <class L>
[[nodiscard]] bool pan_effect(CpuState& c, u32 pan, u32 return_address) {
  if constexpr (L::is_dos) {
    c.edx = pan;
    return recomp::call_guest(c, L::set_sound_effect_pan_dos, return_address);
  } else {
    return recomp::call_guest_cdecl(c, L::empty_hook, {c.eax, pan}, return_address);
  }
}

}  // namespace stereo_pair_detail

// The stereo pair `left`/`right` as the front end's routines play it,
// without the registers they save around it; the calls return to `site` to
// `site + 4` of `self`. Whether the caller goes on.
template <class L>
[[nodiscard]] bool play_stereo_pair(CpuState& c, recomp::Routine self, u32 site, u32 left, u32 right) {
  using namespace stereo_pair_detail;
  const u16 sounds_on = get(c, L::menu_sounds_on);
  recomp::set_compare_flags(c, sounds_on, 0, 2);
  if (sounds_on == 0) return true;
  constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  GUEST_CALL_OR(c, stop_all, recomp::return_point(self, site), false);
  const std::pair<u32, u32> effects[] = {{left, pan_left}, {right, pan_right}};
  u32 call = site + 1;
  for (const auto& [effect, pan] : effects) {
    if (!start_effect<L>(c, effect, recomp::return_point(self, call))) return false;
    recomp::set_compare_flags(c, c.eax, no_effect_started, 4);
    if (c.eax == no_effect_started) return true;
    if (!pan_effect<L>(c, pan, recomp::return_point(self, call + 1))) return false;
    call += 2;
  }
  return true;
}

// The stereo pair as the module's handlers play it, with the registers their
// copies keep around it: EAX and EDX in the DOS release, every general
// register in the Windows one. Whether the caller goes on.
template <class L>
[[nodiscard]] bool play_kept_stereo_pair(CpuState& c, recomp::Routine self, u32 site, u32 left, u32 right) {
  if constexpr (L::is_dos) {
    recomp::push32(c, c.eax);
    recomp::push32(c, c.edx);
  } else {
    recomp::push_all_registers(c);
  }
  if (!play_stereo_pair<L>(c, self, site, left, right)) return false;
  if constexpr (L::is_dos) {
    c.edx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
  } else {
    recomp::pop_all_registers(c);
  }
  return true;
}

// The routines that play one fixed pair: the DOS copies keep EAX and EDX,
// the Windows copies every general register.
template <class L>
void play_stereo_pair_25_26(CpuState& c);
template <class L>
void play_stereo_pair_33_34(CpuState& c);
template <class L>
void play_stereo_pair_59_60(CpuState& c);
template <class L>
void play_stereo_pair_35_36(CpuState& c);
void play_stereo_pair_21_22(CpuState& c);  // DOS only

}  // namespace kolv
