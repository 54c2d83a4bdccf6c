// The sound menu's working copies of the sound settings and what acts on
// them. The On/Off pairs, the arrows and the sliders only write the menu's
// state bytes; the music pair alone reaches the sound layer at once, so the
// player hears the choice. The menu's frame hands the two volume steps to
// the sound layer (step x 8) and, some frames after the effects volume
// changed, plays a cue at the new volume.
//
// The DOS release's handlers take clicks only when the driver they concern
// was opened; the Windows release's take every click.
#include "front_end_handlers/sound_handlers.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::Routine;
using recomp::return_point;

constexpr u8 press_start = 5;
constexpr u8 arrow_press = 10;
constexpr u8 cue_delay = 8;
constexpr i16 top_step = 15;
// Volumes handed to the sound layer: step x 8.
constexpr unsigned volume_shift = 3;
// The cue is sound effect 1.
constexpr u32 cue_sound_effect = 1;
// A slider's 16 knob positions are 3 pixels apart from x 119 of the menu.
constexpr u32 slider_left = 119;
constexpr u32 slider_pixels_per_step = 3;
// The largest dividend whose quotient by 3 still fits a byte.
constexpr u32 slider_division_limit = 0x100 * slider_pixels_per_step;

// DOS: the music elements need the MIDI driver, the effects elements the
// digital driver.
template <class L>
bool music_driver_open(CpuState& c) {
  if constexpr (L::is_dos) {
    return get(c, Dos::midi_music_available) != 0;
  } else {
    return true;
  }
}

template <class L>
bool effects_driver_open(CpuState& c) {
  if constexpr (L::is_dos) {
    return get(c, Dos::digital_sound_available) != 0;
  } else {
    return true;
  }
}

// A step as the sound layer takes it: the step times 8 in AX, the upper
// half of EAX 0. The step goes as it stands; the sound layers make nothing
// of a volume beyond their 0-127.
u32 volume_of_step(u16 step) { return static_cast<u16>(step << volume_shift); }

// Starts or stops music slot 0 (DOS: EAX = 0, cleared by an exclusive-or;
// Windows: one argument 0 on the stack, all registers saved around it).
template <class L>
[[nodiscard]] bool switch_music(CpuState& c, bool start, Routine self, u32 site) {
  if constexpr (L::is_dos) {
    c.eax = 0;
    recomp::set_logic_flags(c, 0, 4);
    GUEST_CALL_OR(c, start ? L::play_music_sequence_dos : L::stop_music_sequence_dos, return_point(self, site),
                  false);
  } else {
    recomp::push_all_registers(c);
    c.eax = 0;
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, start ? L::play_selected_music_win : L::stop_and_unload_music_win,
                                            {0}, return_point(self, site)),
                   false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// One volume to the sound layer: DOS in EAX, Windows as a stack argument.
template <class L>
[[nodiscard]] bool send_volume(CpuState& c, Routine dos_callee, Routine win_callee, u16 step, Routine self,
                               u32 site) {
  c.eax = volume_of_step(step);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, dos_callee, return_point(self, site), false);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, win_callee, {c.eax}, return_point(self, site)), false);
  }
  return true;
}

// The On/Off pairs: the clicked button 5, its partner 0.
void mark_pair(CpuState& c, recomp::Global<u8> chosen, recomp::Global<u8> other) {
  put(c, chosen, press_start);
  put(c, other, 0);
}

template <class L>
void pair_handler(CpuState& c, Routine self, bool takes_click, recomp::Global<u8> chosen, recomp::Global<u8> other) {
  recomp::function_entry(c, self);
  if (takes_click) mark_pair(c, chosen, other);
  recomp::guest_return(c);
}

// The music arrows: a ten-frame press, one step within 0-15 (signed).
template <class L>
void music_arrow(CpuState& c, Routine self, recomp::Global<u8> countdown, int direction) {
  recomp::function_entry(c, self);
  if (music_driver_open<L>(c)) {
    put(c, countdown, arrow_press);
    const i16 step = static_cast<i16>(get(c, L::music_volume_step));
    if (direction < 0 ? step != 0 : step < top_step)
      put(c, L::music_volume_step, static_cast<u16>(step + direction));
  }
  recomp::guest_return(c);
}

// A new effects step asks for a cue, unless the step is the one last cued
// or a cue is already pending.
template <class L>
void request_cue(CpuState& c, u8 step) {
  if (step == get(c, L::cue_volume_step)) return;
  if (get(c, L::cue_sound_countdown) != 0) return;
  put(c, L::cue_sound_countdown, cue_delay);
  put(c, L::cue_volume_step, step);
}

// The effects arrows: as the music arrows, with a cue request for the new
// step. AX holds the step (the new one when it moved).
template <class L>
void effects_arrow(CpuState& c, Routine self, recomp::Global<u8> countdown, int direction) {
  recomp::function_entry(c, self);
  if (effects_driver_open<L>(c)) {
    put(c, countdown, arrow_press);
    recomp::set_ax(c, get(c, L::effects_volume_step));
    const i16 step = static_cast<i16>(recomp::ax(c));
    if (direction < 0 ? step != 0 : step < top_step) {
      put(c, L::effects_volume_step, static_cast<u16>(step + direction));
      recomp::set_ax(c, get(c, L::effects_volume_step));
      request_cue<L>(c, recomp::al(c));
    }
  }
  recomp::guest_return(c);
}

// The knob under the pointer: (x - 119 - menu x) / 3 in AX, EBX = 3, with
// no limit of its own: the slider's hot-spot rectangle keeps the pointer on
// the 16 knob positions. A pointer left of the slider (the 16-bit
// difference below 0) gives step 0, and a difference too large for the
// byte division step 15, so that the division never overflows.
template <class L>
u16 knob_under_pointer(CpuState& c) {
  recomp::set_ax(c, static_cast<u16>(get(c, L::mouse_x) - slider_left));
  c.eax -= get(c, L::menu_origin_x);
  c.ebx = slider_pixels_per_step;
  const u16 offset = recomp::ax(c);
  if (static_cast<i16>(offset) < 0) {
    recomp::set_ax(c, 0);
  } else if (offset >= slider_division_limit) {
    recomp::set_ax(c, static_cast<u16>(top_step));
  } else {
    recomp::divide_u8(c, recomp::bl(c));
    recomp::set_ah(c, 0);
  }
  return recomp::ax(c);
}

}  // namespace

template <class L>
void apply_music_choice(CpuState& c) {
  constexpr Routine self = L::apply_music_choice;
  recomp::function_entry(c, self);
  const bool chosen = get(c, L::music_on_button) != 0;
  const bool playing = get(c, L::music_on_flag) != 0;
  if (chosen != playing && !switch_music<L>(c, chosen, self, 1)) return;
  recomp::guest_return(c);
}

template <class L>
void apply_volume_steps(CpuState& c) {
  constexpr Routine self = L::apply_volume_steps;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!send_volume<L>(c, L::set_sound_effects_volume_dos, L::set_sound_effects_volume_win,
                      get(c, L::effects_volume_step), self, 1))
    return;
  if (!send_volume<L>(c, L::set_music_volume_dos, L::set_music_volume_win, get(c, L::music_volume_step), self, 2))
    return;
  recomp::pop_all_registers(c);
  const u8 countdown = get(c, L::cue_sound_countdown);
  if (countdown != 0) {
    put(c, L::cue_sound_countdown, static_cast<u8>(countdown - 1));
    if (countdown == 1) {
      GUEST_CALL(c, L::play_menu_cue_sound, return_point(self, 3));
      put(c, L::cue_sound_countdown, 0);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void play_menu_cue_sound(CpuState& c) {
  constexpr Routine self = L::play_menu_cue_sound;
  recomp::function_entry(c, self);
  if (get(c, L::effects_on_button) != 0) {
    if constexpr (L::is_dos) {
      c.eax = cue_sound_effect;
      GUEST_CALL(c, L::play_sound_effect_dos, return_point(self, 1));
    } else {
      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::play_sound_effect_win, return_point(self, 1), cue_sound_effect);
      recomp::pop_all_registers(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void music_on_handler(CpuState& c) {
  constexpr Routine self = L::music_on_handler;
  recomp::function_entry(c, self);
  if (music_driver_open<L>(c)) {
    mark_pair(c, L::music_on_button, L::music_off_button);
    if constexpr (L::is_dos) {
      if (!switch_music<L>(c, true, self, 1)) return;
    } else {
      // A paused piece goes on where it stopped; otherwise the selected
      // music starts from its beginning.
      recomp::push_all_registers(c);
      if (get(c, L::music_paused_flag) != 0) {
        GUEST_CALL(c, L::resume_music, return_point(self, 1));
      } else {
        GUEST_CALL_CDECL(c, L::play_selected_music_win, return_point(self, 2), 0);
      }
      recomp::pop_all_registers(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void music_off_handler(CpuState& c) {
  constexpr Routine self = L::music_off_handler;
  recomp::function_entry(c, self);
  if (music_driver_open<L>(c)) {
    mark_pair(c, L::music_off_button, L::music_on_button);
    if constexpr (L::is_dos) {
      if (!switch_music<L>(c, false, self, 1)) return;
    } else {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::pause_music, return_point(self, 1));
      recomp::pop_all_registers(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void effects_on_handler(CpuState& c) {
  pair_handler<L>(c, L::effects_on_handler, effects_driver_open<L>(c), L::effects_on_button, L::effects_off_button);
}

template <class L>
void effects_off_handler(CpuState& c) {
  pair_handler<L>(c, L::effects_off_handler, effects_driver_open<L>(c), L::effects_off_button, L::effects_on_button);
}

void random_sounds_on_handler(CpuState& c) {
  pair_handler<Win>(c, Win::random_sounds_on_handler, true, Win::random_sounds_on_button,
                    Win::random_sounds_off_button);
}

void random_sounds_off_handler(CpuState& c) {
  pair_handler<Win>(c, Win::random_sounds_off_handler, true, Win::random_sounds_off_button,
                    Win::random_sounds_on_button);
}

template <class L>
void music_volume_down_handler(CpuState& c) {
  music_arrow<L>(c, L::music_volume_down_handler, L::music_down_countdown, -1);
}

template <class L>
void music_volume_up_handler(CpuState& c) {
  music_arrow<L>(c, L::music_volume_up_handler, L::music_up_countdown, +1);
}

template <class L>
void effects_volume_down_handler(CpuState& c) {
  effects_arrow<L>(c, L::effects_volume_down_handler, L::effects_down_countdown, -1);
}

template <class L>
void effects_volume_up_handler(CpuState& c) {
  effects_arrow<L>(c, L::effects_volume_up_handler, L::effects_up_countdown, +1);
}

// The sliders clear the press latch, so the hot-spot poll keeps calling them
// while the button is held and the knob follows a drag.
template <class L>
void music_volume_slider_handler(CpuState& c) {
  recomp::function_entry(c, L::music_volume_slider_handler);
  if (music_driver_open<L>(c)) {
    put(c, L::music_volume_step, knob_under_pointer<L>(c));
    put(c, L::pointer_hold_flag, 0);
  }
  recomp::guest_return(c);
}

// A drag asks for one cue, and for the next only once that one has played:
// the step before this call stands as the one last cued.
template <class L>
void effects_volume_slider_handler(CpuState& c) {
  recomp::function_entry(c, L::effects_volume_slider_handler);
  if (effects_driver_open<L>(c)) {
    recomp::set_ax(c, get(c, L::effects_volume_step));
    put(c, L::cue_volume_step, recomp::al(c));
    put(c, L::effects_volume_step, knob_under_pointer<L>(c));
    put(c, L::pointer_hold_flag, 0);
    if (recomp::al(c) != get(c, L::cue_volume_step) && get(c, L::cue_sound_countdown) == 0)
      put(c, L::cue_sound_countdown, cue_delay);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(apply_music_choice)
KOLV_FOR_BOTH_RELEASES(apply_volume_steps)
KOLV_FOR_BOTH_RELEASES(play_menu_cue_sound)
KOLV_FOR_BOTH_RELEASES(music_on_handler)
KOLV_FOR_BOTH_RELEASES(music_off_handler)
KOLV_FOR_BOTH_RELEASES(effects_on_handler)
KOLV_FOR_BOTH_RELEASES(effects_off_handler)
KOLV_FOR_BOTH_RELEASES(music_volume_down_handler)
KOLV_FOR_BOTH_RELEASES(music_volume_up_handler)
KOLV_FOR_BOTH_RELEASES(effects_volume_down_handler)
KOLV_FOR_BOTH_RELEASES(effects_volume_up_handler)
KOLV_FOR_BOTH_RELEASES(music_volume_slider_handler)
KOLV_FOR_BOTH_RELEASES(effects_volume_slider_handler)

}  // namespace kolv
