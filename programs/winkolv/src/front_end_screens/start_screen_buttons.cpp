// The start-up screen's hot-spot handlers. Each button has a state byte in
// `start_button_states`: 0 idle, 1 pointed at, 2 pressed. Buttons +0 to +5
// and +7 are one group, of which at most one is marked: every handler of the
// group clears the group's states first. Button +6 stands apart; the group's
// handlers put it back to idle (but for button +3's press), and its own hover
// handler marks it only while it is idle. Every handler that acts raises
// `hotspot_hit_flag`, by which the screen's frame step learns that the
// pointer is still on a button.
#include "front_end_screens/start_screen.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u8 pointed_at = 1;
constexpr u8 pressed = 2;

// The call sites of a handler, in source order.
enum Site : u32 {
  clear_states = 1,
  stop_sounds,
  start_left,
  pan_left,
  start_right,
  pan_right,
};

template <class L>
recomp::Global<u8> start_button(u32 n) {
  return {L::start_button_states + n};
}

// The front end's stereo cue: every sounding effect stopped, then effect
// `left` panned fully left and effect `right` fully right; nothing while the
// front end's sounds are off, and the second effect only once the first has
// started. The Windows copy has no pan: it hands the pan to the empty hook.
template <class L>
[[nodiscard]] bool play_stereo_pair(CpuState& c, recomp::Routine self, u32 left, u32 right) {
  if (get(c, L::menu_sounds_on) == 0) return true;
  const u32 effects[] = {left, right};
  const u32 pans[] = {0, 255};
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::stop_all_sound_effects_dos, return_point(self, stop_sounds), false);
    for (u32 k = 0; k < 2; ++k) {
      c.eax = effects[k];
      GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, start_left + 2 * k), false);
      if (c.eax == 0xFFFFFFFFu) return true;
      c.edx = pans[k];
      GUEST_CALL_OR(c, L::set_sound_effect_pan_dos, return_point(self, pan_left + 2 * k), false);
    }
  } else {
    GUEST_CALL_OR(c, L::stop_all_sound_effects_win, return_point(self, stop_sounds), false);
    for (u32 k = 0; k < 2; ++k) {
      recomp::push_all_registers(c);
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {effects[k]},
                                              return_point(self, start_left + 2 * k)),
                     false);
      put(c, L::effect_handle_scratch, c.eax);
      recomp::pop_all_registers(c);
      c.eax = get(c, L::effect_handle_scratch);
      if (c.eax == 0xFFFFFFFFu) return true;
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::empty_hook, {c.eax, pans[k]}, return_point(self, pan_left + 2 * k)),
                     false);
    }
  }
  return true;
}

// Hover over button n of the group: only that button pointed at, +6 idle.
template <class L, u32 n>
void hover_group_button(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  if (n == 1 && get(c, L::start_button_guard) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::clear_start_button_states, return_point(self, clear_states));
  put(c, start_button<L>(n), pointed_at);
  put(c, start_button<L>(6), 0);
  put(c, L::hotspot_hit_flag, 1);
  recomp::guest_return(c);
}

// Press on button n: only that button pressed, then its stereo pair. The DOS
// copy keeps EAX and EDX across the cue, the Windows copy every register.
template <class L, u32 n>
void press_button(CpuState& c, recomp::Routine self, u32 left, u32 right) {
  recomp::function_entry(c, self);
  if (n == 1 && get(c, L::start_button_guard) != 0) return recomp::guest_return(c);
  if (n == 0) put(c, L::start_mode_flag, 0);
  if (n == 2) put(c, L::start_mode_flag, 1);
  GUEST_CALL(c, L::clear_start_button_states, return_point(self, clear_states));
  put(c, start_button<L>(n), pressed);
  if (n != 3) put(c, start_button<L>(6), 0);
  put(c, L::hotspot_hit_flag, 1);
  if constexpr (L::is_dos) {
    recomp::push32(c, c.eax);
    recomp::push32(c, c.edx);
    if (!play_stereo_pair<L>(c, self, left, right)) return;
    c.edx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
  } else {
    recomp::push_all_registers(c);
    if (!play_stereo_pair<L>(c, self, left, right)) return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void clear_start_button_states(CpuState& c) {
  recomp::function_entry(c, L::clear_start_button_states);
  for (const u32 n : {0u, 7u, 1u, 2u, 3u, 4u, 5u}) put(c, start_button<L>(n), 0);
  recomp::guest_return(c);
}

template <class L>
void hover_start_button_0(CpuState& c) {
  hover_group_button<L, 0>(c, L::hover_start_button_0);
}
template <class L>
void hover_start_button_1(CpuState& c) {
  hover_group_button<L, 1>(c, L::hover_start_button_1);
}
template <class L>
void hover_start_button_7(CpuState& c) {
  hover_group_button<L, 7>(c, L::hover_start_button_7);
}
template <class L>
void hover_start_button_2(CpuState& c) {
  hover_group_button<L, 2>(c, L::hover_start_button_2);
}
template <class L>
void hover_start_button_3(CpuState& c) {
  hover_group_button<L, 3>(c, L::hover_start_button_3);
}
void hover_start_button_5(CpuState& c) { hover_group_button<Dos, 5>(c, Dos::hover_start_button_5); }

// Button +6 is marked only from idle; a state it already has (pointed at, or
// pressed by the session core) stays, and nothing else changes.
template <class L>
void hover_start_button_6(CpuState& c) {
  constexpr recomp::Routine self = L::hover_start_button_6;
  recomp::function_entry(c, self);
  if (get(c, start_button<L>(6)) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::clear_start_button_states, return_point(self, clear_states));
  put(c, start_button<L>(6), pointed_at);
  put(c, L::hotspot_hit_flag, 1);
  recomp::guest_return(c);
}

template <class L>
void press_start_button_0(CpuState& c) {
  press_button<L, 0>(c, L::press_start_button_0, 43, 44);
}
template <class L>
void press_start_button_1(CpuState& c) {
  press_button<L, 1>(c, L::press_start_button_1, 29, 30);
}
template <class L>
void press_start_button_7(CpuState& c) {
  press_button<L, 7>(c, L::press_start_button_7, 29, 30);
}
template <class L>
void press_start_button_2(CpuState& c) {
  press_button<L, 2>(c, L::press_start_button_2, 13, 14);
}
template <class L>
void press_start_button_3(CpuState& c) {
  press_button<L, 3>(c, L::press_start_button_3, 13, 14);
}

// The group and +6 idle, silently.
void release_start_buttons(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::release_start_buttons;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_start_button_states, return_point(self, clear_states));
  put(c, start_button<L>(6), 0);
  put(c, L::hotspot_hit_flag, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_start_button_states)
KOLV_FOR_BOTH_RELEASES(hover_start_button_0)
KOLV_FOR_BOTH_RELEASES(hover_start_button_1)
KOLV_FOR_BOTH_RELEASES(hover_start_button_7)
KOLV_FOR_BOTH_RELEASES(hover_start_button_2)
KOLV_FOR_BOTH_RELEASES(hover_start_button_3)
KOLV_FOR_BOTH_RELEASES(hover_start_button_6)
KOLV_FOR_BOTH_RELEASES(press_start_button_0)
KOLV_FOR_BOTH_RELEASES(press_start_button_1)
KOLV_FOR_BOTH_RELEASES(press_start_button_7)
KOLV_FOR_BOTH_RELEASES(press_start_button_2)
KOLV_FOR_BOTH_RELEASES(press_start_button_3)

}  // namespace kolv
