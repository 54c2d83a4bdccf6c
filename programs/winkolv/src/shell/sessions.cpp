// Play sessions: the start session that start-up runs once and the level
// sessions that the menu commands start, with the settings transfer, the
// dialog launchers and the small display routines they share; the processor
// family probe.
#include "display_win/directx.h"
#include "shell/guest_text.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// Runs play sessions in a fixed frame: stop the music, set up sound, clear the display, install a
// palette, play, then give the desktop its surface and menu back. The start path goes from
// run_start_session to run_start_sequence, the menu path from run_level_from_menu through
// start_level_session to a body guarded by an exception frame. run_state is 2 while a session
// runs, and options travel into the game through apply_settings_to_game and back through
// save_game_options. The shared helpers use fixed return point numbers of their caller, so each
// caller must keep its own numbers clear of them.
constexpr u32 wm_paint = 15;
constexpr u32 wm_close = 16;
// Bit 8 of audio_settings is the on switch; the level lies in the bits below it.
constexpr u32 music_on = 0x100;

using direct_draw_method::create_palette;
using direct_draw_method::flip_to_gdi_surface;
using direct_draw_method::get_caps;
using surface_method::set_palette;

constexpr u32 palette_bytes = 1024;

// The session palette: a 3-3-2 colour cube.
void fill_session_palette(CpuState& c, u32 entries) {
  for (u32 i = 0; i < 256; ++i) {
    // Bits 5 to 7 of the index give red, bits 2 to 4 green and bits 0 and 1 blue, each spread over
    // 0 to 255. Index 0xE1 has red 7, green 0 and blue 1, which become 255, 0 and 85, stored as
    // 0x005500FF with red in the lowest byte.
    const u32 red = ((i >> 5) & 7) * 255 / 7, green = ((i >> 2) & 7) * 255 / 7, blue = (i & 3) * 255 / 3;
    wr32(c, entries + 4 * i, red | green << 8 | blue << 16);
  }
}

// Stores left, top, right and bottom, the last two as start plus size: a 512-wide picture on a
// 640-wide display gets 64 and 576. begin_session makes both sizes equal, so if they stay so the
// area starts at 0, 0.
void set_centred_area(CpuState& c) {
  const u32 width = get(c, L::picture_width), height = get(c, L::picture_height);
  const u32 left = static_cast<u32>(guest_divide(c, static_cast<recomp::i32>(get(c, L::display_width) - width), 2));
  const u32 top = static_cast<u32>(guest_divide(c, static_cast<recomp::i32>(get(c, L::display_height) - height), 2));
  wr32(c, L::centred_area, left);
  wr32(c, L::centred_area + 4, top);
  wr32(c, L::centred_area + 8, left + width);
  wr32(c, L::centred_area + 12, top + height);
}

// Both sessions begin alike: the full-size picture, the music stopped and
// the sound object for the window.
[[nodiscard]] bool begin_session(CpuState& c, recomp::Routine caller) {
  put(c, L::picture_width, get(c, L::display_width));
  put(c, L::picture_height, get(c, L::display_height));
  // Takes return points 1 and 2 of the caller; create_session_palette takes 10 to 12 and
  // give_back_desktop 20 to 24. A false result means that control has left the caller, which must
  // then return at once without touching the guest stack.
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::stop_and_unload_music, {0}, return_point(caller, 1)), false);
  return recomp::call_guest_cdecl(c, L::set_up_direct_sound, {get(c, L::main_window)}, return_point(caller, 2));
}

// The palette step: a fresh colour-cube palette made into `display_palette`.
// Gives false when the guest stack went elsewhere; `made` tells whether the
// palette exists.
[[nodiscard]] bool create_session_palette(CpuState& c, recomp::Routine caller, u32 entries, bool& made) {
  fill_session_palette(c, entries);
  GUEST_GO_ON_OR(recomp::call_com_method(c, get(c, L::direct_draw_object), create_palette,
                                         {0x44, entries, L::display_palette.address, 0}, return_point(caller, 10)),
                 false);
  // Success is judged by the pointer left in display_palette, not by the call's result. When it is
  // 0 the function can still return true, so the caller has to test made as well and do its own
  // cleanup.
  made = get(c, L::display_palette) != 0;
  if (!made) return recomp::call_guest_cdecl(c, L::empty_hook, {L::palette_failed_text}, return_point(caller, 11));
  return recomp::call_com_method(c, get(c, L::primary_surface), set_palette, {get(c, L::display_palette)},
                                 return_point(caller, 12));
}

// Both sessions end alike: the desktop's surface with the stored palette, a
// repaint and the menu bar.
[[nodiscard]] bool give_back_desktop(CpuState& c, recomp::Routine caller) {
  // The flip is skipped without a DirectDraw object, and the palette calls without a stored
  // palette; the repaint and the menu bar follow in either case.
  if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0)
    GUEST_GO_ON_OR(recomp::call_com_method(c, direct_draw, flip_to_gdi_surface, {}, return_point(caller, 20)), false);
  if (const u32 palette = get(c, L::saved_palette); palette != 0) {
    GUEST_GO_ON_OR(
        recomp::call_com_method(c, get(c, L::primary_surface), set_palette, {palette}, return_point(caller, 21)),
        false);
    GUEST_GO_ON_OR(
        recomp::call_com_method(c, get(c, L::screen_surface), set_palette, {palette}, return_point(caller, 22)), false);
  }
  // SendMessage returns only after the window has handled the paint message, so the repaint comes
  // before the menu bar is set.
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_SendMessageA, {get(c, L::main_window), wm_paint, 0, 0},
                                     return_point(caller, 23)),
                 false);
  return recomp::call_import(c, L::import_SetMenu, {get(c, L::main_window), get(c, L::main_menu)},
                             return_point(caller, 24));
}

// Widens a byte with its sign: 0x7F stays 127, 0x80 becomes 0xFFFFFF80.
u32 signed_byte(u8 value) { return static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(value))); }

// A sound word: the level byte sign-extended, plus 0x100 when its switch is on.
u32 sound_word(CpuState& c, recomp::Global<u8> level, recomp::Global<u8> on) {
  // Level 100 with the switch on gives 0x164. apply_settings_to_game takes it apart again with
  // 0x7F and bit 8, and levels from 0 to 127 survive that round trip.
  return signed_byte(get(c, level)) + (get(c, on) != 0 ? 0x100 : 0);
}

// A notice dialog of the game window; its result is the routine's.
void open_notice(CpuState& c, recomp::Routine self, u32 template_id) {
  // The dialog is modal, so the call comes back only when the notice has been closed.
  GUEST_CALL_IMPORT(c, L::import_DialogBoxParamA, return_point(self, 1), get(c, L::instance_handle), template_id,
                    get(c, L::main_window), L::notice_dialog_proc.address, 0);
  recomp::guest_return(c);
}

// The level session's body, entered at its start or, after an exception in
// the guarded block, at its handler, which goes on with the closing steps.
void level_session_body(CpuState& c, bool from_handler) {
  constexpr u32 local_bytes = 1040;
  constexpr recomp::Routine self = L::run_level_session;
  if (!from_handler) {
    recomp::open_exception_frame(c, L::level_session_scope_table, L::_except_handler3.address, local_bytes);
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.esi);
    recomp::push32(c, c.edi);
    // Keeps the stack pointer as it is after the three pushes; the handler path reloads it from
    // here, so the pushes have to come first.
    wr32(c, c.ebp - recomp::exception_frame::saved_stack, c.esp);
    // The palette starts at the lowest byte of the local area; its 1024 bytes fit within the 1040
    // reserved.
    const u32 palette = c.ebp - recomp::exception_frame::registration - local_bytes;
    // Returns 0 without the closing steps further down. run_level_from_menu answers a 0 by setting
    // run_state to 1 and closing the window.
    const auto fail = [&] {
      c.eax = 0;
      recomp::unlink_exception_frame(c);
      c.edi = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.esp = c.ebp;
      c.ebp = recomp::pop32(c);
      recomp::guest_return(c);
    };

    if (!begin_session(c, self)) return;
    // Clears the 256 key bytes four at a time, so no key counts as held from before the session.
    for (u32 i = 0; i < 256; i += 4) wr32(c, L::key_state_table + i, 0);
    GUEST_CALL(c, L::clear_display_surfaces, return_point(self, 3));
    GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 4), 0);
    set_centred_area(c);
    bool made = false;
    if (!create_session_palette(c, self, palette, made)) return;
    if (!made) return fail();
    GUEST_CALL(c, L::clear_display_twice, return_point(self, 5));
    if (c.eax == 0) return fail();
    GUEST_CALL(c, L::report_video_memory, return_point(self, 6));
    GUEST_CALL(c, L::create_keyboard_device, return_point(self, 7));
    // Only run_game_session runs at try level 0. An exception in the set-up above or the closing
    // steps below is not taken by this routine's handler.
    recomp::set_try_level(c, 0);
    GUEST_CALL(c, L::run_game_session, return_point(self, 8));
    recomp::set_try_level(c, 0xFFFFFFFFu);
  } else {
    // An exception can strike at any stack depth, so the pointer is put back to the level saved on
    // entry before another call pushes anything. This relies on ebp still naming the session's
    // frame.
    c.esp = rd32(c, c.ebp - recomp::exception_frame::saved_stack);
    GUEST_CALL(c, L::report_exception, return_point(self, 9));
    recomp::set_try_level(c, 0xFFFFFFFFu);
    c.ebx = 0;
  }

  // Both paths meet here, so the options are saved and the menus updated even after an exception
  // in the game.
  GUEST_CALL(c, L::save_game_options, return_point(self, 13));
  GUEST_CALL(c, L::save_settings_and_check_movie_mode, return_point(self, 14));
  GUEST_CALL(c, L::update_save_slot_menu, return_point(self, 15));
  GUEST_CALL(c, L::update_level_menu, return_point(self, 16));
  // Only the playing state is reset; a different value set during the session is kept.
  if (get(c, L::run_state) == 2) put(c, L::run_state, 0);
  // ShowCursor keeps a count, so this call balances the hiding one made before play began.
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 17), 1);
  if (!give_back_desktop(c, self)) return;
  // Gives 1 to carry on and 0 when a quit was requested, the same value that a failed set-up
  // returns.
  c.eax = get(c, L::quit_requested) == 0 ? 1 : 0;
  recomp::unlink_exception_frame(c);
  // The registers are popped in reverse order while the stack pointer still stands at them; only
  // then does restoring it from ebp drop the locals and the frame.
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace

void run_start_session(CpuState& c) {
  recomp::function_entry(c, L::run_start_session);
  const u32 mode = stack_argument(c, 1);
  // Set before the sequence runs, which puts it back to 0 on its own way out if it is still 2.
  put(c, L::run_state, 2);
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(L::run_start_session, 1), 0);
  GUEST_CALL_CDECL(c, L::run_start_sequence, return_point(L::run_start_session, 2), mode);
  // begin_session has stopped the music, so it is started from anew with restart 1, but only if
  // the switch bit is on.
  if (get(c, L::audio_settings) & music_on)
    GUEST_CALL_CDECL(c, L::update_music_state, return_point(L::run_start_session, 3), 1);
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(L::run_start_session, 4), 1);
  recomp::guest_return(c);
}

void run_start_sequence(CpuState& c) {
  constexpr recomp::Routine self = L::run_start_sequence;
  recomp::function_entry(c, self);
  const u32 mode = stack_argument(c, 1);
  // The palette entries live on the guest stack for the whole sequence; leave gives the space
  // back, so a normal exit has to go through it.
  c.esp -= palette_bytes;
  const u32 palette = c.esp;
  const auto leave = [&](u32 result) {
    c.eax = result;
    c.esp += palette_bytes;
    recomp::guest_return(c);
  };
  if (!begin_session(c, self)) return;
  // Outside start-up, a missing sound object ends the sequence with a notice. The result is still
  // 1, and the display steps are not reached.
  if (get(c, L::starting_up) == 0 && get(c, L::direct_sound_object) == 0) {
    GUEST_CALL(c, L::show_dialog_165, return_point(self, 3));
    if (get(c, L::run_state) == 2) put(c, L::run_state, 0);
    return leave(1);
  }
  GUEST_CALL(c, L::apply_settings_to_game, return_point(self, 4));
  GUEST_CALL(c, L::return_one, return_point(self, 5));
  if (c.eax == 0) return leave(0);
  for (u32 i = 0; i < 25; ++i) GUEST_CALL(c, L::pump_one_message, return_point(self, 6));
  GUEST_CALL(c, L::clear_display_surfaces, return_point(self, 7));
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 8), 0);
  set_centred_area(c);
  bool made = false;
  // No leave here: false means that the guest stack is no longer this routine's to unwind. A
  // palette that merely failed is handled on the next line.
  if (!create_session_palette(c, self, palette, made)) return;
  if (!made) return leave(0);
  GUEST_CALL(c, L::clear_display_twice, return_point(self, 13));
  if (c.eax == 0) return leave(0);
  GUEST_CALL(c, L::create_keyboard_device, return_point(self, 14));
  GUEST_CALL_CDECL(c, L::run_front_end, return_point(self, 15), mode);
  GUEST_CALL(c, L::release_directx_devices, return_point(self, 16));
  // Clears the playing state once the front end has returned and the devices are released, but
  // keeps any other value set meanwhile.
  if (get(c, L::run_state) == 2) put(c, L::run_state, 0);
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 17), 1);
  if (!give_back_desktop(c, self)) return;
  leave(1);
}

void run_level_from_menu(CpuState& c) {
  constexpr recomp::Routine self = L::run_level_from_menu;
  recomp::function_entry(c, self);
  const u32 window = stack_argument(c, 1);
  put(c, L::run_state, 2);
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 1), 0);
  put(c, L::session_load_mode, 0);
  // The level number goes into both the requested level and the load slot choice, and these
  // globals are filled in before the session starts.
  put(c, L::requested_level, get(c, L::level_number));
  put(c, L::level_list_mode, 1);
  put(c, L::load_slot_choice, get(c, L::level_number));
  GUEST_CALL(c, L::apply_settings_to_game, return_point(self, 2));
  put(c, L::local_player_id, 0);
  GUEST_CALL(c, L::start_level_session, return_point(self, 3));
  // A 0 comes from a failed set-up or a requested quit. Run state 1 is stored before the close
  // message is sent, so the window procedure already sees it while handling the message.
  if (c.eax == 0) {
    put(c, L::run_state, 1);
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 4), window, wm_close, 0, 0);
  }
  GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 5), 1);
  if (get(c, L::audio_settings) & music_on) GUEST_CALL_CDECL(c, L::update_music_state, return_point(self, 6), 1);
  recomp::guest_return(c);
}

void start_level_session(CpuState& c) {
  recomp::function_entry(c, L::start_level_session);
  // A jump, not a call: run_level_session finds the same return address on the stack and answers
  // this routine's caller directly.
  recomp::enter_guest_function(c, L::run_level_session.address);
}

void run_level_session(CpuState& c) {
  recomp::function_entry(c, L::run_level_session);
  level_session_body(c, false);
}

// Enters the shared body at its recovery branch, with ebp expected to be that of the session that
// was interrupted.
void level_session_handler(CpuState& c) {
  recomp::function_entry(c, L::level_session_handler);
  level_session_body(c, true);
}

// Runs before the handler, on the session's frame, and passes the exception pointers stored there
// to record_exception. Whatever that call leaves in eax is the filter's answer, which decides
// whether the handler is entered.
void level_session_filter(CpuState& c) {
  recomp::function_entry(c, L::level_session_filter);
  GUEST_CALL_CDECL(c, L::record_exception, return_point(L::level_session_filter, 1),
                   rd32(c, c.ebp - recomp::exception_frame::exception_pointers));
  recomp::guest_return(c);
}

void apply_settings_to_game(CpuState& c) {
  recomp::function_entry(c, L::apply_settings_to_game);
  put(c, L::rate_setting_single, get(c, L::options_choice_b));
  put(c, L::computer_player_setting, get(c, L::options_choice_c));
  wr8(c, L::pointer_sub_option_buttons, get(c, L::options_switch_d));
  put(c, L::route_display_option, get(c, L::options_switch_c));
  // Nine flag bits are reduced to 0 or 1 so that they can be compared with the switch; flags of
  // 0x100 count as 1. The pointer state is reset only when the two differ.
  const u32 pointer_flag_set = (get(c, L::pointer_mode_flags) & 0x1FF) != 0 ? 1 : 0;
  if (get(c, L::options_switch_b) != pointer_flag_set)
    GUEST_CALL(c, L::reset_pointer_state, return_point(L::apply_settings_to_game, 1));
  GUEST_CALL(c, L::set_option_words, return_point(L::apply_settings_to_game, 2));
  put(c, L::effects_detail_level, get(c, L::options_slider_a));
  const u32 effects = get(c, L::effects_settings), music = get(c, L::audio_settings);
  // Splits the word that sound_word builds: 0x164 gives volume 100 and switch 1.
  put(c, L::sound_effects_volume, effects & 0x7F);
  put(c, L::sound_effects_on, (effects >> 8) & 1);
  put(c, L::music_volume, music & 0x7F);
  put(c, L::music_on_flag, (music >> 8) & 1);
  put(c, L::brightness_level, get(c, L::options_slider_b));
  put(c, L::presentation_option_flag, get(c, L::options_switch_a));
  put(c, L::scroll_speed, get(c, L::options_choice_a));
  wr8(c, L::high_resolution_buttons, 1);
  wr8(c, L::high_resolution_buttons + 1, 0);
  recomp::guest_return(c);
}

// The way back from apply_settings_to_game: the game's values are gathered into the option globals
// first, and the jump to write_setting comes last, when all of them are in place.
void save_game_options(CpuState& c) {
  recomp::function_entry(c, L::save_game_options);
  put(c, L::options_choice_b, get(c, L::rate_setting_single));
  put(c, L::options_choice_c, get(c, L::computer_player_setting));
  put(c, L::options_switch_d, get(c, L::pointer_sub_option));
  put(c, L::options_switch_c, get(c, L::route_display_option));
  put(c, L::options_switch_b, (get(c, L::pointer_mode_flags) & 0x1FF) != 0 ? 1 : 0);
  // This byte and the presentation flag are widened with their sign, so 0xFF is kept as
  // 0xFFFFFFFF, not 255.
  put(c, L::options_slider_a, signed_byte(get(c, L::effects_detail_level)));
  put(c, L::effects_settings, sound_word(c, L::sound_effects_volume, L::sound_effects_on));
  put(c, L::audio_settings, sound_word(c, L::music_volume, L::music_on_flag));
  put(c, L::options_slider_b, get(c, L::brightness_level));
  put(c, L::options_switch_a, signed_byte(get(c, L::presentation_option_flag)));
  put(c, L::options_choice_a, get(c, L::scroll_speed));
  put(c, L::options_saved_flag, 1);
  recomp::enter_guest_function(c, L::write_setting.address);
}

void run_dialog_by_selector(CpuState& c) {
  recomp::function_entry(c, L::run_dialog_by_selector);
  // Choice 201 opens template 168, and every other value opens 166.
  open_notice(c, L::run_dialog_by_selector, get(c, L::network_choice) == 201 ? 168 : 166);
}

void show_dialog_165(CpuState& c) {
  recomp::function_entry(c, L::show_dialog_165);
  open_notice(c, L::show_dialog_165, 165);
}

void menu_command_to_number(CpuState& c) {
  recomp::function_entry(c, L::menu_command_to_number);
  // The unsigned difference sorts out both ends at once: 40030 gives 16, and 40000 wraps to
  // 0xFFFFFFF2. Neither is at most 10, so the difference itself is returned.
  const u32 d = stack_argument(c, 1) - 40014;
  c.eax = d;
  if (d <= 10) {
    static constexpr u32 labels[] = {L::command_number_0, L::command_number_1, L::command_number_2, L::command_number_3,
                                     L::command_number_4, L::command_number_5, L::command_number_6, L::command_number_7,
                                     L::command_number_8, L::command_number_9};
    // The number returned is the position of the matching label, taken from the guest's jump table
    // and not from d. An entry that matches none of the labels gives a negative position, and
    // control goes on at that address.
    const recomp::SwitchTarget target = recomp::switch_target(c, L::command_number_table, d, labels);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    c.eax = static_cast<u32>(target.label);
  }
  recomp::guest_return(c);
}

void return_one(CpuState& c) {
  recomp::function_entry(c, L::return_one);
  c.eax = 1;
  recomp::guest_return(c);
}

void clear_display_twice(CpuState& c) {
  recomp::function_entry(c, L::clear_display_twice);
  GUEST_CALL(c, L::clear_display_surfaces_jump, return_point(L::clear_display_twice, 1));
  GUEST_CALL(c, L::clear_display_surfaces, return_point(L::clear_display_twice, 2));
  // Set after both calls, so the result does not depend on what they leave in eax.
  c.eax = 1;
  recomp::guest_return(c);
}

void report_video_memory(CpuState& c) {
  recomp::function_entry(c, L::report_video_memory);
  constexpr u32 caps_size = 364;
  constexpr u32 video_memory_total = 60, video_memory_free = 64;
  c.esp -= caps_size;
  const u32 caps = c.esp;
  if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0) {
    // DirectDraw expects the structure's size in its first field before the call.
    wr32(c, caps, caps_size);
    GUEST_COM_CALL(c, direct_draw, get_caps, return_point(L::report_video_memory, 1), caps, 0);
    const u32 total = rd32(c, caps + video_memory_total), free = rd32(c, caps + video_memory_free);
    // Reports total and free memory, then the difference as the amount in use: 4096 and 1024 would
    // give 3072. Without a DirectDraw object nothing is reported, but the stack space is still
    // released.
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(L::report_video_memory, 2), L::video_memory_text, total, free);
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(L::report_video_memory, 3), L::video_memory_used_text,
                     total - free);
  }
  c.esp += caps_size;
  recomp::guest_return(c);
}

void probe_processor_family(CpuState& c) {
  recomp::function_entry(c, L::probe_processor_family);
  constexpr u32 info_size = 36, processor_type = 24;
  c.esp -= info_size;
  const u32 info = c.esp;
  GUEST_CALL_IMPORT(c, L::import_GetSystemInfo, return_point(L::probe_processor_family, 1), info);
  // Works on the distance from 386: type 386 leaves 0 and gives family 3, 486 leaves 100 and gives
  // 4, and anything else gives 5, as 586 does.
  u32 left = rd32(c, info + processor_type) - 386;
  u32 family = 3;
  if (left == 100) {
    family = 4;
  } else if (left != 0) {
    left -= 100;
    family = 5;
  }
  // The upper half keeps what remains of the subtraction, so only the low part is the family;
  // store_processor_family accordingly takes just the low byte.
  c.eax = (left & 0xFFFF0000u) | family;
  c.esp += info_size;
  recomp::guest_return(c);
}

void store_processor_family(CpuState& c) {
  recomp::function_entry(c, L::store_processor_family);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::probe_processor_family, return_point(L::store_processor_family, 1));
  put(c, L::processor_family, recomp::al(c));
  recomp::pop_all_registers(c);
  // Restoring the registers also brings back the old eax, so the result is read again from the
  // global after the pop.
  c.eax = get(c, L::processor_family);
  recomp::guest_return(c);
}

}  // namespace kolv
