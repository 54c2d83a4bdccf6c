// Key tests on the DirectInput key state, the key-and-character read, the
// seek service, the debug sinks; suspending and resuming the application;
// the music and movie-mode settings.
#include "display_win/directx.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;

// Serves requests from the rest of the program by reading arguments from the guest stack, acting
// on guest globals and leaving results in the guest registers and flags. The key tests look at a
// state table, while flush_keys drains read_key_and_char, which draws on read_key. Suspending and
// resuming form a pair joined by wait_for_message and music_paused_by_suspend: the first routine
// sets them, and the second acts only while wait_for_message is nonzero.
constexpr u32 key_down_bit = 0x80;
constexpr u32 wm_paint = 15;

// The key tests: EAX 0 or 1, ZF set for 0.
void key_test_result(CpuState& c, bool down) {
  c.eax = down ? 1 : 0;
  c.zf = down ? 0 : 1;
  c.last_result = static_cast<u8>(c.eax);
}

// Only the top bit of the key's byte counts: 0x80 and 0xFF both mean down, 0x7F means up.
bool key_down(CpuState& c, u32 key) { return (rd8(c, L::key_state_table + key) & key_down_bit) != 0; }

// Either of two keys: the second byte is read only when the first key is up.
void two_key_test(CpuState& c, u32 first, u32 second) {
  key_test_result(c, key_down(c, first) || key_down(c, second));
  recomp::guest_return(c);
}

void set_zero_result(CpuState& c) {
  c.eax = 0;
  c.zf = 1, c.cf = 0, c.sf = 0, c.of = 0;
  c.last_result = 0;
}

}  // namespace

void is_shift_down(CpuState& c) {
  recomp::function_entry(c, L::is_shift_down);
  two_key_test(c, 0x2A, 0x36);
}

void is_ctrl_down_filler(CpuState& c) {
  recomp::function_entry(c, L::is_ctrl_down_filler);
  is_ctrl_down(c);  // the filler bytes run on into it
}

void is_ctrl_down(CpuState& c) {
  recomp::function_entry(c, L::is_ctrl_down);
  two_key_test(c, 0x1D, 0x9D);
}

void is_alt_down(CpuState& c) {
  recomp::function_entry(c, L::is_alt_down);
  two_key_test(c, 0x38, 0xB8);
}

void is_f4_down(CpuState& c) {
  recomp::function_entry(c, L::is_f4_down);
  key_test_result(c, key_down(c, 0x3E));
  recomp::guest_return(c);
}

// Returns the key code shifted up by 8 with its character added, or 0 when read_key answers
// 0xFFFFFFFF for no key. Key 0 with character 0 also gives 0, so a caller cannot tell these two
// apart.
void read_key_and_char(CpuState& c) {
  recomp::function_entry(c, L::read_key_and_char);
  // Cleared first because the no-key path returns without storing a character; an earlier one
  // would otherwise remain.
  put(c, L::last_key_character, 0);
  GUEST_CALL(c, L::read_key, return_point(L::read_key_and_char, 1));
  const u32 key = c.eax;
  if (key == 0xFFFFFFFFu) {
    set_zero_result(c);
    return recomp::guest_return(c);
  }
  // The low byte of the key picks the entry, which is sign-extended: 0x61 stays 0x61, but 0xE4
  // becomes 0xFFFFFFE4.
  const u32 character =
      static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(rd8(c, L::key_char_table + (key & 0xFF)))));
  put(c, L::last_key_character, character);
  c.ecx = character;
  // The character is added, not ORed, so a negative one borrows from the key part: key 0x1E with
  // 0x61 gives 0x1E61, but with 0xE4 it gives 0x1DE4. The flags are those of this 32-bit addition;
  // in the second case it wraps and sets carry.
  const u32 shifted = key << 8;
  const u32 sum = shifted + character;
  c.cf = sum < shifted ? 1 : 0;
  c.of = ((~(shifted ^ character) & (shifted ^ sum)) >> 31) & 1;
  c.zf = sum == 0 ? 1 : 0;
  c.sf = sum >> 31;
  c.last_result = static_cast<u8>(sum);
  c.eax = sum;
  recomp::guest_return(c);
}

void flush_keys(CpuState& c) {
  recomp::function_entry(c, L::flush_keys);
  for (;;) {
    GUEST_CALL(c, L::read_key_and_char, return_point(L::flush_keys, 1));
    if (c.eax == 0) break;
    recomp::service_check(c);
  }
  c.eax = 0;
  recomp::guest_return(c);
}

void seek_stream(CpuState& c) {
  recomp::function_entry(c, L::seek_stream);
  const u32 origin = stack_argument(c, 1), stream = stack_argument(c, 2), offset = stack_argument(c, 3);
  // The unsigned comparison also catches negative origins. No seek is made, and the result is
  // nonzero: origin 5 gives 3.
  if (origin > 2) {
    c.eax = origin - 2;
    return recomp::guest_return(c);
  }
  GUEST_CALL_CDECL(c, L::fseek, return_point(L::seek_stream, 1), stream, offset, origin);
  recomp::guest_return(c);
}

void zero_hook(CpuState& c) {
  recomp::function_entry(c, L::zero_hook);
  set_zero_result(c);
  recomp::guest_return(c);
}

void print_message_win(CpuState& c) {
  recomp::function_entry(c, L::print_message_win);
  const u32 text = stack_argument(c, 1);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(L::print_message_win, 1), text);
  c.eax = text;
  recomp::guest_return(c);
}

void empty_hook(CpuState& c) {
  recomp::function_entry(c, L::empty_hook);
  recomp::guest_return(c);
}

void suspend_application(CpuState& c) {
  recomp::function_entry(c, L::suspend_application);
  // Without this return, a second call would reset music_paused_by_suspend after the first had
  // paused the music, and resume_application would leave it paused.
  if (get(c, L::wait_for_message) != 0) return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(L::suspend_application, 1), L::suspend_text);
  put(c, L::music_paused_by_suspend, 0);
  // The mark is set only when this routine does the pausing, so music that was already paused
  // stays paused on resume.
  if (get(c, L::music_playing) != 0 && get(c, L::music_paused) == 0) {
    GUEST_CALL(c, L::pause_music, return_point(L::suspend_application, 2));
    put(c, L::music_paused_by_suspend, 1);
  }
  put(c, L::wait_for_message, 1);
  GUEST_CALL_IMPORT(c, L::import_InvalidateRect, return_point(L::suspend_application, 3), get(c, L::main_window), 0, 1);
  // Entered as a jump: suspend_directx_devices returns straight to this routine's caller, so no
  // step can follow it here.
  recomp::enter_guest_function(c, L::suspend_directx_devices.address);
}

void resume_application(CpuState& c) {
  constexpr recomp::Routine self = L::resume_application;
  recomp::function_entry(c, self);
  if (get(c, L::wait_for_message) == 0) return recomp::guest_return(c);
  GUEST_CALL_IMPORT(c, L::active_window_import, return_point(self, 1));
  // While another window is active the flag stays set, so a later call can still carry out the
  // resume.
  if (c.eax != get(c, L::main_window)) return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 2), L::resume_text);
  put(c, L::wait_for_message, 0);
  // Run state 2 gets its devices back; the other states get the desktop's surface, the stored
  // palette if there is one, a repaint and the menu bar.
  if (get(c, L::run_state) == 2) {
    GUEST_CALL(c, L::restore_directx_devices, return_point(self, 3));
  } else {
    GUEST_CALL(c, L::clear_display_suspension, return_point(self, 4));
    if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0)
      GUEST_COM_CALL(c, direct_draw, direct_draw_method::flip_to_gdi_surface, return_point(self, 5));
    if (const u32 palette = get(c, L::saved_palette); palette != 0) {
      GUEST_COM_CALL(c, get(c, L::primary_surface), surface_method::set_palette, return_point(self, 6), palette);
      GUEST_COM_CALL(c, get(c, L::screen_surface), surface_method::set_palette, return_point(self, 7), palette);
    }
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 8), get(c, L::main_window), wm_paint, 0, 0);
    GUEST_CALL_IMPORT(c, L::import_SetMenu, return_point(self, 9), get(c, L::main_window), get(c, L::main_menu));
  }
  if (get(c, L::music_paused_by_suspend) != 0) {
    GUEST_CALL(c, L::resume_music, return_point(self, 10));
    put(c, L::music_paused_by_suspend, 0);
  }
  recomp::guest_return(c);
}

// Restores the primary surface before the screen surface and returns 1 only when both calls give
// 0. The first missing surface or nonzero result ends the routine with 0, so after a failed
// primary the screen surface is not tried.
void restore_surfaces(CpuState& c) {
  constexpr recomp::Routine self = L::restore_surfaces;
  recomp::function_entry(c, self);
  const auto fail = [&](u32 text, u32 n) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, n), text);
    c.eax = 0;
    recomp::guest_return(c);
  };
  const u32 primary = get(c, L::primary_surface);
  if (primary == 0) return fail(L::primary_not_restored_text, 1);
  GUEST_COM_CALL(c, primary, surface_method::restore, return_point(self, 2));
  if (c.eax != 0) return fail(L::primary_not_restored_text, 1);
  const u32 screen = get(c, L::screen_surface);
  if (screen == 0) return fail(L::screen_not_restored_text, 3);
  GUEST_COM_CALL(c, screen, surface_method::restore, return_point(self, 4));
  if (c.eax != 0) return fail(L::screen_not_restored_text, 3);
  c.eax = 1;
  recomp::guest_return(c);
}

void update_music_state(CpuState& c) {
  constexpr recomp::Routine self = L::update_music_state;
  recomp::function_entry(c, self);
  const u32 restart = stack_argument(c, 1);
  // Only paused music with restart 0 is resumed. In the other cases, also when no music is paused,
  // the music is unloaded and the menu file is selected and played from anew.
  if (get(c, L::music_paused) != 0 && restart == 0) {
    GUEST_CALL(c, L::resume_music, return_point(self, 1));
  } else {
    GUEST_CALL_CDECL(c, L::stop_and_unload_music, return_point(self, 2), 0);
    GUEST_CALL_CDECL(c, L::select_music_file_win, return_point(self, 3), 0, L::menu_music_file_name);
    GUEST_CALL_CDECL(c, L::play_selected_music_win, return_point(self, 4), 0);
  }
  // The volume is set on both paths. The mask drops the on switch in bit 8, and the level is
  // multiplied by 512, so 127 gives 65024.
  GUEST_CALL_CDECL(c, L::set_midi_volume, return_point(self, 5), (get(c, L::audio_settings) & 0xFF) << 9);
  recomp::guest_return(c);
}

void pause_or_stop_music(CpuState& c) {
  recomp::function_entry(c, L::pause_or_stop_music);
  if (stack_argument(c, 1) == 0) return recomp::enter_guest_function(c, L::pause_music.address);
  GUEST_CALL_CDECL(c, L::stop_and_unload_music, return_point(L::pause_or_stop_music, 1), 0);
  recomp::guest_return(c);
}

void save_settings_and_check_movie_mode(CpuState& c) {
  constexpr recomp::Routine self = L::save_settings_and_check_movie_mode;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::write_setting, return_point(self, 1));
  const u32 mode = get(c, L::movie_display_mode);
  // Mode 1 marks the last item, mode 2 the first and any other value the middle one, so 0 marks
  // 40100. The item must stay within the range passed with it, since the call unchecks the rest of
  // that group.
  const u32 item = mode == 1 ? 40101 : mode == 2 ? 40099 : 40100;
  GUEST_CALL_IMPORT(c, L::import_CheckMenuRadioItem, return_point(self, 2), get(c, L::main_menu), 40099, 40101, item,
                    0);
  recomp::guest_return(c);
}

}  // namespace kolv
