// The game window's procedure: creation, painting, closing, activation, the
// cursor, the menu commands (dispatched through the game's command tables),
// the two private messages and the minimise test; everything else goes to
// DefWindowProcA.
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::stack_argument;

// These are the Win32 message numbers; the private messages start at WM_USER, 1024, and the second
// one is 1025.
constexpr u32 wm_create = 1, wm_move = 3, wm_size = 5, wm_paint = 15, wm_close = 16, wm_activate_app = 28,
              wm_set_cursor = 32, wm_command = 273, wm_user = 1024;
// This bit of the audio settings says whether music is on. The low byte of the same word holds the
// volume, so the two must be masked apart.
constexpr u32 music_on = 0x100;
// The command table covers the ids 40005 to 40124.
constexpr u32 first_command = 40005, command_count = 120;
// The size of the procedure's local area on the guest stack. The entry and exit code must move esp
// by the same amount, and the load-game command places a buffer at its start.
constexpr u32 local_bytes = 44;

// One activation of the procedure: its arguments and the command id, and
// the result it will return. Each block gives false when the guest stack
// went elsewhere during one of its calls (the procedure then returns at once).
struct WindowProcedure {
  CpuState& c;
  u32 window, message, w_param, l_param;
  u32 command = 0;
  // Holds the value for eax, and is meaningful only after a block has returned true.
  u32 result = 0;

  // A call site inside a block: the block's address plus a small number.
  static constexpr u32 site(u32 block, u32 n) { return block + n; }

  // The three call helpers pass on whether the guest stack came back as expected. A false result
  // has to travel up through each block unchanged, because the frame may no longer be there to
  // unwind.
  bool call_c(recomp::Routine r, u32 at, std::initializer_list<u32> arguments) {
    return recomp::call_guest_cdecl(c, r, arguments, at);
  }
  bool import(recomp::Import i, u32 at, std::initializer_list<u32> arguments) {
    return recomp::call_import(c, i, arguments, at);
  }
  bool call(recomp::Routine r, u32 at) { return recomp::call_guest(c, r, at); }
  // Runs a modal dialog owned by the main window. Its result arrives in eax, and the blocks that
  // test it take 1 as acceptance.
  bool dialog(u32 at, u32 template_id, recomp::Routine procedure) {
    return import(L::import_DialogBoxParamA, at,
                  {get(c, L::window_instance_handle), template_id, get(c, L::main_window), procedure.address, 0});
  }
  bool done(u32 value) {
    result = value;
    return true;
  }

  bool dispatch();
  bool default_block(u32 block = L::window_proc_default);
  bool create();
  bool paint();
  bool close();
  bool activate_app();
  bool set_cursor();
  bool minimise_test();
  bool user_message();
  bool network_game();
  bool command_dispatch();
  bool run_block(u32 block);
  bool session_steps(u32 block);
  bool level_session(u32 block, u32 level);
  bool sound_dialog();
  bool options_dialog(u32 block, u32 template_id,
                      std::initializer_list<std::pair<recomp::Global<u32>, recomp::Global<u32>>> saves);
  bool delivery_dialog();
  bool movie_mode(u32 block, u32 mode);
};

// Splits the message numbers into ranges before comparing them. A menu command that arrives while
// run_state is nonzero is not carried out: it goes to the minimise test and then to the default
// handling.
bool WindowProcedure::dispatch() {
  if (message <= 15) {
    if (message == wm_paint) return paint();
    if (message == wm_create) return create();
    if (message == wm_move || message == wm_size) return minimise_test();
    return default_block(L::window_proc_low_default);
  }
  if (message <= 28) {
    if (message == wm_activate_app) return activate_app();
    if (message == wm_close) return close();
    return default_block();
  }
  if (message <= 273) {
    if (message == wm_command) return get(c, L::run_state) != 0 ? minimise_test() : command_dispatch();
    if (message == wm_set_cursor) return set_cursor();
    return default_block();
  }
  if (message == wm_user) return network_game();
  if (message == wm_user + 1) return user_message();
  return default_block();
}

// The block address affects only the return point of the call; the arguments are the same for both
// default blocks. The answer of DefWindowProcA becomes the procedure's own.
bool WindowProcedure::default_block(u32 block) {
  GUEST_GO_ON_OR(import(L::import_DefWindowProcA, site(block, 1), {window, message, w_param, l_param}), false);
  return done(c.eax);
}

bool WindowProcedure::create() {
  constexpr u32 b = L::window_proc_create;
  // For WM_CREATE, l_param points to a CREATESTRUCTA, whose second 32-bit field is the instance
  // handle. The dialogs opened later depend on this stored handle.
  put(c, L::window_instance_handle, rd32(c, l_param + 4));
  GUEST_GO_ON_OR(import(L::import_InitCommonControls, site(b, 1), {}), false);
  GUEST_GO_ON_OR(import(L::import_SetCursor, site(b, 2), {get(c, L::window_cursor)}), false);
  GUEST_GO_ON_OR(import(L::import_ShowCursor, site(b, 3), {1}), false);
  GUEST_GO_ON_OR(import(L::import_DefWindowProcA, site(b, 4), {window, message, w_param, l_param}), false);
  return done(c.eax);
}

bool WindowProcedure::paint() {
  constexpr u32 b = L::window_proc_paint;
  // With run_state nonzero the message is answered without drawing, which leaves the screen to
  // whatever set that state.
  if (get(c, L::run_state) != 0) return done(0);
  GUEST_GO_ON_OR(import(L::import_SetCursor, site(b, 1), {get(c, L::window_cursor)}), false);
  GUEST_GO_ON_OR(call_c(L::paint_game_window, site(b, 2), {window}), false);
  if (get(c, L::midi_stream_ready) != 0 || get(c, L::startup_dialog_shown) != 0) return done(0);
  // The flag is set before the dialog opens because a modal dialog runs its own message loop:
  // another WM_PAINT arriving meanwhile would otherwise open a second copy.
  put(c, L::startup_dialog_shown, 1);
  GUEST_GO_ON_OR(dialog(site(b, 3), 156, L::notice_dialog_proc), false);
  return done(0);
}

// Shuts down in order: music, menu, DirectX devices, then the shared state and the quit message.
// WM_CLOSE is not handed to DefWindowProcA, which would answer it by destroying the window.
bool WindowProcedure::close() {
  constexpr u32 b = L::window_proc_close;
  GUEST_GO_ON_OR(call(L::pause_music, site(b, 1)), false);
  GUEST_GO_ON_OR(call_c(L::pause_or_stop_music, site(b, 2), {1}), false);
  if (const u32 menu = get(c, L::main_menu); menu != 0)
    GUEST_GO_ON_OR(import(L::import_DestroyMenu, site(b, 3), {menu}), false);
  GUEST_GO_ON_OR(call(L::close_directx_devices, site(b, 4)), false);
  // From here on, paint messages draw nothing and menu commands are no longer dispatched, since
  // both look at run_state.
  put(c, L::run_state, 1);
  put(c, L::main_window, 0);
  put(c, L::window_closed_word, 0);
  GUEST_GO_ON_OR(import(L::import_PostQuitMessage, site(b, 5), {0}), false);
  return done(0);
}

bool WindowProcedure::activate_app() {
  constexpr u32 b = L::window_proc_activate_app;
  u32 active = 0;
  // A nonzero w_param means that the application is being activated, but it counts as active only
  // if the window the import returns is this one.
  if (w_param != 0) {
    GUEST_GO_ON_OR(import(L::active_window_import, site(b, 1), {}), false);
    active = c.eax == window ? 1 : 0;
  }
  put(c, L::app_active, active);
  GUEST_GO_ON_OR(call_c(L::empty_hook, site(b, 2), {active ? L::activated_text : L::deactivated_text}), false);
  // Surfaces are restored and the application resumed only when wait_for_message is set and the
  // window is active. A zero result from restore_surfaces adds one call but does not prevent the
  // resume.
  if (get(c, L::wait_for_message) == 0 || get(c, L::app_active) == 0) return default_block();
  GUEST_GO_ON_OR(call(L::restore_surfaces, site(b, 3)), false);
  if (c.eax == 0 && !call(L::return_one, site(b, 4))) return false;
  GUEST_GO_ON_OR(call(L::resume_application, site(b, 5)), false);
  return default_block();
}

bool WindowProcedure::set_cursor() {
  GUEST_GO_ON_OR(import(L::import_SetCursor, site(L::window_proc_set_cursor, 1), {get(c, L::window_cursor)}), false);
  // Answering 1 tells Windows that the cursor has been dealt with. An inactive window falls
  // through to DefWindowProcA, which may choose another cursor.
  if (get(c, L::app_active) != 0) return done(1);
  return default_block();
}

// Suspends the application if the window is an icon, then refreshes the stored screen rectangle in
// either case. Moves, sizes and menu commands held back by run_state come through here.
bool WindowProcedure::minimise_test() {
  constexpr u32 b = L::window_proc_minimise_test;
  GUEST_GO_ON_OR(import(L::import_IsIconic, site(b, 1), {window}), false);
  if (c.eax != 0) {
    GUEST_GO_ON_OR(call_c(L::empty_hook, site(b, 2), {L::minimised_text}), false);
    GUEST_GO_ON_OR(call(L::suspend_application, site(b, 3)), false);
  }
  GUEST_GO_ON_OR(import(L::import_GetSystemMetrics, site(b, 4), {1}), false);
  // Metric 1 is the screen height and metric 0 the width. The height must be copied now because
  // the next call overwrites eax. A 640 by 480 screen yields the rectangle 0, 0, 640, 480.
  const u32 height = c.eax;
  GUEST_GO_ON_OR(import(L::import_GetSystemMetrics, site(b, 5), {0}), false);
  GUEST_GO_ON_OR(import(L::import_SetRect, site(b, 6), {L::screen_rect, 0, 0, c.eax, height}), false);
  GUEST_GO_ON_OR(call_c(L::empty_hook, site(b, 7),
                        {L::screen_rect_text, rd32(c, L::screen_rect), rd32(c, L::screen_rect + 4),
                         rd32(c, L::screen_rect + 8), rd32(c, L::screen_rect + 12)}),
                 false);
  return default_block();
}

bool WindowProcedure::user_message() {
  GUEST_GO_ON_OR(import(L::import_MessageBoxA, site(L::window_proc_user_1, 1),
                        {window, L::user_message_text, L::window_class_name, 0x40}),
                 false);
  return done(0);
}

// Takes a network game from the player list through the level dialog to the session and back.
// Refusing either dialog skips the session but still reaches the player and session clean-up at
// the end, which is why the failures are nested and do not return early.
bool WindowProcedure::network_game() {
  constexpr u32 b = L::window_proc_network_game;
  GUEST_GO_ON_OR(dialog(site(b, 1), 133, L::player_list_dialog_proc), false);
  c.ebx = 1;
  if (c.eax == 1) {
    put(c, L::network_dialog_first_control, 1021);
    put(c, L::network_dialog_second_control, 1077);
    put(c, L::network_choice, 1074);
    // Type 2 keeps the controls 1021 and 1077; other types use 1074 and 1078. The choice starts at
    // 1074 in both cases.
    if (get(c, L::network_game_type) != 2) {
      put(c, L::network_dialog_first_control, 1074);
      put(c, L::network_dialog_second_control, 1078);
    }
    // A nonzero local player id gets the waiting dialog, 174; id 0 gets the level choice, 173. The
    // single-player commands reset this id to 0 before they start.
    const bool joining = get(c, L::local_player_id) != 0;
    GUEST_GO_ON_OR(
        dialog(site(b, 2), joining ? 174 : 173, joining ? L::level_wait_dialog_proc : L::level_choice_dialog_proc),
        false);
    if (c.eax == 1) {
      GUEST_GO_ON_OR(import(L::import_ShowCursor, site(b, 3), {0}), false);
      put(c, L::run_state, 2);
      put(c, L::level_number, 1);
      put(c, L::requested_level, 255);
      put(c, L::session_load_mode, 0);
      GUEST_GO_ON_OR(call(L::apply_settings_to_game, site(b, 4)), false);
      // The preset is replaced by 1 for the length of the session and put back afterwards, so the
      // player's own choice survives. The mode and link fields set beside it are returned to 0 at
      // the same point.
      const u32 preset = get(c, L::preset_index);
      c.edi = preset;
      put(c, L::preset_index, 1);
      put(c, L::game_mode_byte, 1);
      put(c, L::link_mode, 2);
      put(c, L::link_active, 2);
      // The game type doubles as the number of players: type 3 sets each of the three counts to 3.
      const u32 type = get(c, L::network_game_type);
      put(c, L::link_player_count, type);
      put(c, L::network_player_count, type);
      put(c, L::player_count, type);
      GUEST_GO_ON_OR(call(L::prepare_network_session, site(b, 5)), false);
      GUEST_GO_ON_OR(call(L::link_setup_callback, site(b, 6)), false);
      GUEST_GO_ON_OR(call(L::start_level_session, site(b, 7)), false);
      if (c.eax == 0) {
        put(c, L::run_state, 1);
        // SendMessageA does not return until the window has handled WM_CLOSE, so this procedure is
        // entered again and the whole closing block runs before the clean-up below continues.
        GUEST_GO_ON_OR(import(L::import_SendMessageA, site(b, 8), {window, wm_close, 0, 0}), false);
      }
      put(c, L::preset_index, preset);
      put(c, L::game_mode_byte, 0);
      put(c, L::link_mode, 0);
      put(c, L::link_active, 0);
      GUEST_GO_ON_OR(import(L::import_ShowCursor, site(b, 9), {1}), false);
      // The call is made only with the music bit set. The early return is taken when the guest
      // stack went elsewhere, not when music is off.
      if ((get(c, L::audio_settings) & music_on) && !call_c(L::update_music_state, site(b, 10), {1})) return false;
    }
  }
  GUEST_GO_ON_OR(call_c(L::destroy_network_player, site(b, 11), {get(c, L::local_network_player)}), false);
  GUEST_GO_ON_OR(call(L::close_network_session, site(b, 12)), false);
  GUEST_GO_ON_OR(call(L::release_network_session, site(b, 13)), false);
  return done(0);
}

bool WindowProcedure::command_dispatch() {
  constexpr u32 b = L::window_proc_command;
  GUEST_GO_ON_OR(import(L::menu_command_import, site(b, 13), {window}), false);
  // The low word of w_param is the command id; the high word tells where the command came from.
  command = w_param & 0xFFFF;
  c.esi = command;
  // The subtraction is unsigned, so one comparison rejects both sides: 40004 wraps to 0xFFFFFFFF
  // and 40125 gives 120, and both go to the default block.
  if (command - first_command >= command_count) return default_block();
  // The lookup has two stages: a byte per command gives a handler number, and that number picks a
  // 32-bit block address. Command 40007 reads byte 2; if that byte is 5, the address is read 20
  // bytes into the handler table.
  const u32 index = rd8(c, L::command_index_table + (command - first_command));
  return run_block(rd32(c, L::command_handler_table + 4 * index));
}

// Runs the block that a command table names: one of the command handlers,
// or one of the message blocks; any other address is entered as a jump.
bool WindowProcedure::run_block(u32 block) {
  switch (block) {
    case L::command_new_game:
    case L::command_load_game: {
      const bool load = block == L::command_load_game;
      // Lowers the cursor's display count for the session; session_steps raises it again. A path
      // that skipped one of the two would leave the count unbalanced.
      GUEST_GO_ON_OR(import(L::import_ShowCursor, site(block, 1), {0}), false);
      put(c, L::run_state, 2);
      if (!load) {
        put(c, L::level_number, 1);
      } else {
        GUEST_GO_ON_OR(call_c(L::menu_command_to_number, site(block, 2), {command}), false);
        const u32 slot = c.eax;
        // The slot number stands in as the level only until the slot has been read; then the level
        // found there replaces it. The slot itself stays in load_slot_choice.
        put(c, L::level_number, slot);
        put(c, L::load_slot_choice, slot);
        // Four saved registers of 4 bytes lie below the locals, so esp + 16 is the first byte of
        // the local area. Another push in the entry code would shift this offset.
        const u32 description = c.esp + 16;  // the procedure's locals
        GUEST_GO_ON_OR(call_c(L::read_save_slot_level, site(block, 3), {slot, description}), false);
        put(c, L::level_number, get(c, L::save_slot_level));
      }
      put(c, L::requested_level, 255);
      put(c, L::session_load_mode, load ? 1 : 0);
      if (load) put(c, L::level_list_mode, 0);
      GUEST_GO_ON_OR(call(L::apply_settings_to_game, site(block, 4)), false);
      put(c, L::local_player_id, 0);
      return session_steps(block);
    }
    case L::command_level_from_table:
      // The table is indexed by the full command id and not by its distance from 40005, so its
      // base address must already allow for that.
      return level_session(block, rd8(c, L::level_by_command_table + command));
    case L::command_level_minus_88:
      // These cases compute with the whole of w_param. A menu command has a zero high word, so
      // this gives the id less 88: 40100 becomes 40012. No range is checked here.
      return level_session(block, w_param - 88);
    case L::command_level_plus_107:
      return level_session(block, w_param + 107);
    case L::command_level_minus_85:
      return level_session(block, w_param - 85);
    case L::command_level_minus_86:
      return level_session(block, w_param - 86);
    case L::command_level_minus_87:
      return level_session(block, w_param - 87);
    case L::command_exit:
      put(c, L::run_state, 1);
      GUEST_GO_ON_OR(import(L::import_SendMessageA, site(block, 1), {window, wm_close, 0, 0}), false);
      return done(0);
    case L::command_dialog_101:
      GUEST_GO_ON_OR(dialog(site(block, 1), 101, L::notice_dialog_proc), false);
      return done(0);
    case L::command_dialog_121:
      GUEST_GO_ON_OR(dialog(site(block, 1), 121, L::list_dialog_proc), false);
      return done(0);
    case L::command_sound_dialog:
      return sound_dialog();
    case L::command_dialog_153:
      // Each pair names a live setting and the slot that keeps its old value while the dialog is
      // open. A setting the dialog can change but that is absent here would not be undone on
      // cancel.
      return options_dialog(block, 153,
                            {{L::options_switch_a, L::saved_options_switch_a},
                             {L::options_slider_b, L::saved_options_slider_b},
                             {L::options_slider_a, L::saved_options_slider_a},
                             {L::options_choice_a, L::saved_options_choice_a}});
    case L::command_dialog_169:
      return options_dialog(block, 169,
                            {{L::options_choice_b, L::saved_options_choice_b},
                             {L::options_switch_c, L::saved_options_switch_c},
                             {L::options_choice_c, L::saved_options_choice_c},
                             {L::options_switch_d, L::saved_options_switch_d},
                             {L::options_switch_b, L::saved_options_switch_b}});
    case L::command_dialog_167:
      return delivery_dialog();
    case L::command_movie_mode_1:
      return movie_mode(block, 1);
    case L::command_movie_mode_0:
      return movie_mode(block, 0);
    case L::command_movie_mode_2:
      return movie_mode(block, 2);
    case L::command_network_setup:
      GUEST_GO_ON_OR(call_c(L::run_network_game, site(block, 1), {get(c, L::window_instance_handle)}), false);
      if (get(c, L::network_setup_changed) != 0) {
        // The flag is cleared before the dialog runs, so a change signalled during it is not lost.
        put(c, L::network_setup_changed, 0);
        GUEST_GO_ON_OR(call(L::run_dialog_by_selector, site(block, 2)), false);
      }
      return done(0);
    // The message blocks.
    case L::window_proc_low_default:
      return default_block(L::window_proc_low_default);
    case L::window_proc_default:
      return default_block();
    case L::window_proc_create:
      return create();
    case L::window_proc_paint:
      return paint();
    case L::window_proc_close:
      return close();
    case L::window_proc_activate_app:
      return activate_app();
    case L::window_proc_set_cursor:
      return set_cursor();
    case L::window_proc_command:
      return get(c, L::run_state) != 0 ? minimise_test() : command_dispatch();
    case L::window_proc_minimise_test:
      return minimise_test();
    case L::window_proc_user_1:
      return user_message();
    case L::window_proc_network_game:
      return network_game();
    default:
      // The entered code takes over the frame, so false is returned and game_window_procedure
      // leaves the saved registers and locals alone.
      recomp::call_guest_address(c, block);
      return false;
  }
}

// The end of the new-game and load-game commands.
bool WindowProcedure::session_steps(u32 block) {
  // The site numbers go on from those used in run_block for the same block, 1 to 4, so that each
  // call keeps its own return point.
  GUEST_GO_ON_OR(call(L::start_level_session, site(block, 5)), false);
  if (c.eax == 0) {
    put(c, L::run_state, 1);
    GUEST_GO_ON_OR(import(L::import_SendMessageA, site(block, 6), {window, wm_close, 0, 0}), false);
  }
  GUEST_GO_ON_OR(import(L::import_ShowCursor, site(block, 7), {1}), false);
  if ((get(c, L::audio_settings) & music_on) && !call_c(L::update_music_state, site(block, 8), {1})) return false;
  return done(0);
}

bool WindowProcedure::level_session(u32 block, u32 level) {
  put(c, L::level_number, level);
  GUEST_GO_ON_OR(call_c(L::run_level_from_menu, site(block, 1), {window}), false);
  return done(0);
}

// The settings are copied aside first, because the dialog works on the live ones. Acceptance
// writes them out and applies the volume; any other result undoes the changes, including the state
// of the music.
bool WindowProcedure::sound_dialog() {
  constexpr u32 b = L::command_sound_dialog;
  put(c, L::saved_audio_settings, get(c, L::audio_settings));
  put(c, L::saved_effects_settings, get(c, L::effects_settings));
  GUEST_GO_ON_OR(dialog(site(b, 1), 152, L::sound_options_dialog_proc), false);
  if (c.eax == 1) {
    GUEST_GO_ON_OR(call(L::write_setting, site(b, 2)), false);
    // The low byte is shifted up by 9 to form the MIDI volume: a setting of 100 becomes 51200.
    if (const u32 audio = get(c, L::audio_settings); audio & music_on)
      GUEST_GO_ON_OR(call_c(L::set_midi_volume, site(b, 3), {(audio & 0xFF) << 9}), false);
    return done(0);
  }
  // The two music bits must be compared before the saved settings are copied back, or the
  // difference would be gone. Music switched off in the dialog is brought up to date again, and
  // music switched on there is paused or stopped.
  const bool was_on = (get(c, L::saved_audio_settings) & music_on) != 0;
  const bool is_on = (get(c, L::audio_settings) & music_on) != 0;
  if (was_on && !is_on && !call_c(L::update_music_state, site(b, 4), {0})) return false;
  if (!was_on && is_on && !call_c(L::pause_or_stop_music, site(b, 5), {0})) return false;
  const u32 audio = get(c, L::saved_audio_settings);
  put(c, L::audio_settings, audio);
  put(c, L::effects_settings, get(c, L::saved_effects_settings));
  if ((audio & music_on) && !call_c(L::set_midi_volume, site(b, 6), {(audio & 0xFF) << 9})) return false;
  return done(0);
}

// Saves the listed settings, runs the dialog, and copies them back unless the result is 1. The
// slots are globals, so they survive outside this activation.
bool WindowProcedure::options_dialog(u32 block, u32 template_id,
                                     std::initializer_list<std::pair<recomp::Global<u32>, recomp::Global<u32>>> saves) {
  for (const auto& [field, slot] : saves) put(c, slot, get(c, field));
  GUEST_GO_ON_OR(dialog(site(block, 1), template_id, L::game_options_dialog_proc), false);
  if (c.eax == 1) {
    GUEST_GO_ON_OR(call(L::save_settings_and_check_movie_mode, site(block, 2)), false);
    return done(0);
  }
  for (const auto& [field, slot] : saves) put(c, field, get(c, slot));
  return done(0);
}

bool WindowProcedure::delivery_dialog() {
  constexpr u32 b = L::command_dialog_167;
  // One value needs no global slot: it is held here, with a copy in esi, and written back if the
  // dialog is not accepted.
  const u32 saved = get(c, L::delivery_mode);
  c.esi = saved;
  GUEST_GO_ON_OR(dialog(site(b, 1), 167, L::delivery_mode_dialog_proc), false);
  if (c.eax == 1) {
    GUEST_GO_ON_OR(call(L::write_setting, site(b, 2)), false);
  } else {
    put(c, L::delivery_mode, saved);
  }
  return done(0);
}

bool WindowProcedure::movie_mode(u32 block, u32 mode) {
  put(c, L::movie_display_mode, mode);
  GUEST_GO_ON_OR(call(L::save_settings_and_check_movie_mode, site(block, 1)), false);
  return done(0);
}

}  // namespace

// Builds the frame the guest code expects, lets dispatch choose a block, then unwinds and returns
// its result. The arguments are read before esp moves.
void game_window_procedure(CpuState& c) {
  recomp::function_entry(c, L::game_window_procedure);
  WindowProcedure p{c, stack_argument(c, 1), stack_argument(c, 2), stack_argument(c, 3), stack_argument(c, 4)};
  c.esp -= local_bytes;
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  c.ebx = p.w_param;
  c.ebp = p.window;
  c.edi = p.message;
  // On false the stack no longer belongs to this activation, so popping registers or returning to
  // the caller here would use the wrong data.
  if (!p.dispatch()) return;
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.esp += local_bytes;
  c.eax = p.result;
  // A window procedure removes its own four arguments of 4 bytes each, hence 16.
  recomp::guest_return(c, 16);
}

}  // namespace kolv
