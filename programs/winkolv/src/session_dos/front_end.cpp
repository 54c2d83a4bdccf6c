// The front-end controller of the DOS session: the restart that every game
// and every abandoned session comes back to, the title loop, and the road
// from the title into a game.
#include "session_dos/front_end.h"

#include "display_driver/driver.h"

namespace kolv::dos_session::front_end {


// Uses three consecutive call sites from `first_site`, one per call in order, so a caller's own
// numbering goes on three later: passing 11 takes 11 to 13 and the next call there is 14. False
// means a call did not come back to its return point, and the caller must then return `body_leave`
// at once.
bool restart_sound_layer(CpuState& c, recomp::Routine self, u32 rate, u32 first_site) {
  auto at = [&](u32 k) { return recomp::return_point(self, first_site + k); };
    DOS_BODY_CALL_OR(c, L::shut_down_sound_dos, at(0), false);
  c.eax = rate;
  c.edx = sound_tick_rate;
  // The tick routine is handed over as an offset in EBX with the guest's code selector in CX, so
  // both must be set after the shutdown call, which may change registers.
  c.ebx = L::game_tick_dos.address;
  recomp::set_cx(c, c.selectors[recomp::seg_cs]);
    DOS_BODY_CALL_OR(c, L::start_up_sound_dos, at(1), false);
    DOS_BODY_CALL_OR(c, L::apply_volume_settings, at(2), false);
  return true;
}

namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u8 button_chosen = 2;
constexpr u32 page_control_slot = 20;
constexpr u8 no_key = 255;
// 255 is a marker, not a length: the menu loop leaves the countdown alone at this value, so the
// longest usable countdown is 254 passes.
constexpr u8 countdown_off = 255;
constexpr u8 not_counted = 255;
constexpr u8 free_slot_byte = 0xFF;
constexpr u32 slot_bytes = 9;
// The buttons of the title screen (bytes of `front_end_button_state`).
constexpr u32 start_button = 0, slot_list_a_button = 1, link_button = 2, picture_button = 3,
             slot_list_b_button = 7;
// The bytes from the first button up to the quit counter, cleared with the
// title.
constexpr u32 title_bytes_cleared = 7;
// The counter is compared as a signed byte, so 2 to 127 mean quitting, while 128 to 255 read as
// negative and count as not quitting.
constexpr i8 quitting = 2;
constexpr u8 quit_key_lower = 'x', quit_key_upper = 'X', record_key = '.';
constexpr u16 title_pointer_image = 0xAD8;
constexpr u16 mouse_vertical_range = 8, mouse_top = 8, mouse_bottom = 0x638;
constexpr u16 title_word_value = 5000;
// Clears the low two bits, which rounds down to a multiple of 4: 0x1237 becomes 0x1234.
constexpr u16 camera_x_alignment = 0xFFFC;
constexpr u16 title_view_width = 320, title_view_height = 200;
constexpr i32 title_text_box_size = 128;
constexpr u32 palette_dwords = 192;
constexpr u32 single_player_number = 2;
constexpr u32 wait_frames_before_game = 60;
constexpr u32 first_level = 1;
// Stored little-endian, this dword puts the bytes 0, 1, 2, 3 at rising addresses, so entry n of a
// byte table holds n.
constexpr u32 side_colour_order = 0x03020100;
// The intro before the first level: sequence 2, mode 3, picture set 3.
constexpr u32 intro_sequence = 2, intro_mode = 3, intro_picture_set = 3;
// What the title's idle countdown does at its end.
constexpr u8 idle_start_game = 0, idle_restart = 1;
constexpr u32 idle_exit_reason = 2;
constexpr i32 no_result_time = -1;

bool chosen(CpuState& c, u32 button) { return rd8(c, L::front_end_button_state + button) == button_chosen; }

// `table` is not a complete guest address: `keyboard_block_offset` is read anew on each use and
// added to it.
u32 keyboard_byte(CpuState& c, u32 table) { return rd8(c, table + get(c, L::keyboard_block_offset)); }

// screen_update_enabled off, three display frames, the page control, the
// screen switch flag cleared.
[[nodiscard]] bool screen_switch(CpuState& c, recomp::Routine self, u32 site) {
  // Updates go off before the wait and the page control, and stay off on return; the restart turns
  // them on again once the title is set up. The helper uses call sites `site` and `site + 1`.
  put(c, L::screen_update_enabled, 0);
  recomp::set_cx(c, 3);
    DOS_BODY_CALL_OR(c, L::wait_display_frames, recomp::return_point(self, site), false);
  GUEST_GO_ON_OR(body_call_slot(c, page_control_slot, recomp::return_point(self, site + 1)), false);
  put(c, L::screen_switch_flag, 0);
  return true;
}

// The link-game screen, then on to the link start when link play is on.
u32 link_game_screen_then_start(CpuState& c, recomp::Routine self, u32 site) {
  DOS_BODY_CALL(c, L::run_link_setup_screen, recomp::return_point(self, site));
  put(c, L::message_line_active, 0);
  // The flag is read only after the setup screen has run, so the result follows the state the
  // screen leaves: without link play the whole front end restarts.
  return get(c, L::link_play_flag) != 0 ? L::link_game_start.address : L::front_end_restart.address;
}

}  // namespace

// Each piece returns the guest address of the label to go on at instead of calling the next piece,
// so the stack does not grow from one piece to the next. `body_leave` is passed up when a call
// came back elsewhere.
u32 front_end_restart_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::front_end_restart;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  // The restart drops every call that led here: it runs in the outermost
  // activation.
  if (in_nested_activation(c)) return resume_at(c, self.address);
  // This must come before the first guest call, because calls push their return address here;
  // frames left by an abandoned game are dropped by the reload.
  c.esp = get(c, L::startup_stack_pointer);
  CALL(1, check_data_file);
  c.eax = get(c, L::brightness_level);
  CALL(2, build_brightness_table);
  put(c, L::blink_enabled, 0);
  put(c, L::front_end_byte_1128984, 0);
  CALL(3, release_memory_block);
  CALL(4, select_save_slot_handler);
  put(c, L::start_button_guard, 255);

  // A slot byte in use: the game's own bytes, which join the restart at its
  // screen switch.
  for (u32 i = 0; i < slot_bytes; ++i) {
    // The scan stops at the lowest slot in use and passes its index in EAX: with bytes 0xFF, 0xFF,
    // 0x02 it leaves with EAX = 2. With all nine bytes free it falls through to the screen switch.
    if (rd8(c, L::slot_format_bytes + i) != free_slot_byte) {
      c.eax = i;
      return body_jump_out(c, at(5), L::front_end_slot_path.start);
    }
  }
  return L::front_end_screen_switch.address;
#undef CALL
}

// The restart from its screen switch on. The restart's pieces number their
// calls as one routine.
u32 front_end_screen_switch_piece(CpuState& c) {
  // `self` stays the restart's own routine although this piece starts at a later label. The first
  // piece has sites 1 to 5, this one 6 to 10 and the next 11 to 22; a new call must not shift
  // these numbers, since return addresses are looked up by them.
  static constexpr recomp::Routine self = L::front_end_restart;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  if (!screen_switch(c, self, 6)) return body_leave;
  if (get(c, L::front_end_sound_started) == 0) CALL(8, apply_title_byte_list);

  put(c, L::last_level_result_time, static_cast<u32>(no_result_time));
  // Brings any nonzero value to exactly 1 and leaves 0 alone.
  if (get(c, L::high_resolution_flag) != 0) put(c, L::high_resolution_flag, 1);
  put(c, L::pointer_screen_size_flag, 0);
  put(c, L::front_end_countdown, countdown_off);
  put(c, L::camera_x, static_cast<u16>(get(c, L::camera_x) & camera_x_alignment));
  wr8(c, L::drawing_x_shift.address, 0);
  put(c, L::timer_tick_count, 0);
  put(c, L::screen_word_4d67d6, 0);
  put(c, L::screen_word_4d67d8, 0);
  put(c, L::screen_quit_flag, 0);
  CALL(9, reset_level_work_table);
  put(c, L::view_width, title_view_width);
  put(c, L::view_height, title_view_height);
  put(c, L::text_entry_allow_empty, 0);
  put(c, L::text_box_width, title_text_box_size);
  put(c, L::text_box_height, title_text_box_size);

  // Either condition skips the title and the resolution choice. A won-levels value of 0 also
  // counts, since only 255 means none; `start_game_on_restart` must be exactly 1 here, while the
  // intro test later asks for 0.
  if (get(c, L::start_game_on_restart) == 1 || get(c, L::levels_won_counter) != not_counted)
    return L::start_game_from_front_end.address;
  // The demo test comes before the start byte, so a demo run enters the menu loop even when both
  // are set.
  if (get(c, L::demo_run_flag) != 0) return L::front_end_menu_loop.address;
  if (get(c, L::front_end_start_byte) != 0) return L::start_game_from_front_end.address;

  // 640 x 480 available and on: the game's own bytes, which join the
  // restart where the choice is kept no longer.
  if (get(c, L::keep_resolution_choice) == 0) {
    // Low resolution is the default, set before the high-resolution path is tried. When the choice
    // is kept, both flags stay as the earlier choice left them.
    put(c, L::high_resolution_chosen, 0);
    put(c, L::low_resolution_chosen, 1);
    if (get(c, L::high_resolution_available) != 0 && get(c, L::high_resolution_flag) != 0)
      return body_jump_out(c, at(10), L::front_end_high_resolution_path.start);
  }
  return L::front_end_resolution_chosen.address;
#undef CALL
}

// The restart from the end of the resolution choice on.
u32 front_end_resolution_chosen_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::front_end_restart;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  // The request to keep the choice lasts for one pass only; the next restart chooses anew unless
  // it is set again.
  put(c, L::keep_resolution_choice, 0);

  // The flag is set only at the end of this block, so if a call leaves early the sound setup is
  // still due at the next restart.
  if (get(c, L::front_end_sound_started) == 0) {
    if (!restart_sound_layer(c, self, front_end_sample_rate, 11)) return body_leave;
    CALL(14, reload_sound_requests);
    c.eax = 1;
    CALL(15, start_level_music);
    CALL(16, stop_music);
    put(c, L::front_end_sound_started, 1);
  }
  if (get(c, L::campaign_flag) != 0) put(c, L::current_level, get(c, L::campaign_level));

  CALL(17, random_second_stream);
  // Keeps the low two bits, giving 0 to 3: a random 0x1236 gives 2. The two counters come from
  // separate draws.
  put(c, L::end_sequence_counter_a, c.eax & 3);
  CALL(18, random_second_stream);
  put(c, L::end_sequence_counter_b, c.eax & 3);

  CALL(19, show_title_screen);
  put(c, L::pointer_image, title_pointer_image);
  wr16(c, L::keyboard_last_key + get(c, L::keyboard_block_offset), 0);
  // Clears old button states, so that a start, link or picture button left at 2 is not taken as
  // chosen on the first pass of the menu loop.
  for (u32 i = 0; i < title_bytes_cleared; ++i) wr8(c, L::front_end_button_state + i, 0);
  put(c, L::hotspot_hit_flag, 0);
  put(c, L::front_end_word_10fd3f7, title_word_value);
  // Function 8 of the DOS mouse driver sets the vertical range, with the lower bound in CX and the
  // upper in DX: here 8 to 1592.
  recomp::set_ax(c, mouse_vertical_range);
  recomp::set_cx(c, mouse_top);
  recomp::set_dx(c, mouse_bottom);
  CALL(20, call_mouse_driver);
  put(c, L::screen_update_enabled, 1);
  put(c, L::pointer_image, title_pointer_image);

  if (get(c, L::link_play_flag) != 0) return link_game_screen_then_start(c, self, 21);
  put(c, L::hotspot_hit_flag, 1);
  CALL(22, draw_front_end_buttons);
  return L::front_end_menu_loop.address;
#undef CALL
}

// Runs one pass of the title and returns its own label to run another. Input is polled first, then
// the screen is shown, and only then are button choices, the idle countdown and keys acted on, in
// that order of priority.
u32 front_end_menu_loop_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::front_end_menu_loop;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
  auto counter = [&c] { return static_cast<i8>(get(c, L::quit_request_counter)); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  put(c, L::disc_prompt_block_flag, 0);
  CALL(1, title_screen_step);
  CALL(2, draw_title_overlay);
  // Drops a single request, or a count that has run past 127 and reads as negative, so only a
  // count that reaches 2 within a pass survives it.
  if (counter() < quitting) put(c, L::quit_request_counter, 0);

  if (counter() < quitting) {
    CALL(3, poll_hotspots);
    CALL(4, draw_front_end_buttons);
    put(c, L::front_end_key, no_key);
    CALL(5, poll_key);
    // Carry set means a key is waiting in AL; with carry clear `front_end_key` keeps 255, which
    // the end of the pass reads as no key.
    if (c.cf) {
      const u8 key = recomp::al(c);
      put(c, L::front_end_key, key);
      if ((key == quit_key_lower || key == quit_key_upper) && keyboard_byte(c, L::keyboard_alt_key) != 0)
        CALL(6, quit_request_alt);
    }
  }
  // A fresh test rather than an else of the block above, so that a counter raised while polling
  // takes effect in the same pass. Link messages are not polled while quitting.
  if (counter() >= quitting) {
    put(c, L::quit_request_counter, static_cast<u8>(get(c, L::quit_request_counter) + 1));
    CALL(7, quit_request);
  } else if (get(c, L::link_play_flag) != 0) {
    CALL(8, check_peer_quit);
    c.esi = L::peer_start_text;
    CALL(9, poll_link_messages);
    // The result must be read before the second poll, which reports through the same flag.
    if (get(c, L::link_message_matched) != 0) return L::link_game_start_answer.address;
    c.esi = L::link_level_start_message;
    CALL(10, poll_link_messages);
    if (get(c, L::link_message_matched) != 0) return L::link_level_sync_received.address;
  }

  CALL(11, run_palette_fade_step);
  c.eax = 3;
  if (!body_call_slot(c, slot::show_screen, at(12))) return body_leave;
  // While quitting, the pass ends here, so buttons, countdown and keys have no effect.
  if (counter() >= quitting) return L::front_end_menu_loop.address;

  if (chosen(c, start_button)) return L::start_game_from_front_end.address;
  if (chosen(c, link_button)) {
    if (get(c, L::link_play_flag) != 0) return L::link_game_start.address;
    return link_game_screen_then_start(c, self, 13);
  }
  if (chosen(c, picture_button)) return L::picture_info_screen.address;
  if (chosen(c, slot_list_a_button)) return L::slot_list_screen_a.address;
  if (chosen(c, slot_list_b_button)) return L::slot_list_screen_b.address;
  if (get(c, L::front_end_countdown) != countdown_off) {
    // The action runs in the pass that reaches 0: from 2, one pass gives 1 and the next gives 0
    // and acts. A countdown already at 0 wraps to 255 and so turns itself off without acting.
    put(c, L::front_end_countdown, static_cast<u8>(get(c, L::front_end_countdown) - 1));
    if (get(c, L::front_end_countdown) == 0) {
      // The idle action at the countdown's end.
      const u8 action = get(c, L::front_end_countdown_action);
      if (action == idle_start_game) return L::start_game_from_front_end.address;
      if (action == idle_restart)
        return get(c, L::link_play_flag) != 0 ? L::link_game_start.address : L::front_end_restart.address;
      // Any action other than 0 or 1 ends up here, with the exit reason in EAX.
      c.eax = idle_exit_reason;
      return body_jump_out(c, at(14), L::exit_to_dos.address);
    }
  }

  if (get(c, L::front_end_key) != no_key) {
    put(c, L::event_log_state, 0);
    if (recomp::al(c) == record_key) {
      if (keyboard_byte(c, L::keyboard_ctrl_key) != 0) put(c, L::event_log_state, 1);
      return L::start_game_from_front_end.address;
    }
  }
  return L::front_end_menu_loop.address;
#undef CALL
}

// Waits, fades the music and restarts the sound at the game's rate, then fixes resolution, player
// and level before the level is loaded. The level must be settled before the intro test, which
// reads it.
u32 start_game_from_front_end_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::start_game_from_front_end;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  for (u32 i = 0; i < wait_frames_before_game; ++i) {
    // The registers are kept on the guest stack around the service call, so each wait leaves them
    // unchanged. All 60 passes share call site 1, being one call in a loop.
    recomp::push_all_registers(c);
    if (!body_call_slot(c, slot::wait_frame, at(1))) return body_leave;
    recomp::pop_all_registers(c);
    recomp::service_check(c);
  }
  c.eax = music_fade_slot;
  c.edx = music_fade_level;
  // The fade has to come before the sound restart, which begins by shutting the sound layer down.
  CALL(2, fade_music_sequence_dos);
  if (!restart_sound_layer(c, self, game_sample_rate, 3)) return body_leave;
  if (get(c, L::high_resolution_available) != 0) {
    if (get(c, L::high_resolution_chosen) != 0) {
      CALL(6, switch_to_high_resolution);
    } else {
      CALL(7, switch_to_low_resolution);
    }
  }
  if (get(c, L::link_play_flag) == 0) {
    c.eax = single_player_number;
    CALL(8, set_local_player_number);
  }
  put(c, L::post_draw_flag, 0);
  // A won-levels count replaces the current level: a count of 3 starts level 3, which also rules
  // out the intro below.
  if (get(c, L::levels_won_counter) != not_counted) put(c, L::current_level, get(c, L::levels_won_counter));

  // The intro plays only for a first, single-player game on level 1 that was started from the
  // title and is neither a direct start nor a demo.
  if (get(c, L::link_play_flag) == 0 && get(c, L::first_game_started) == 0 && get(c, L::start_game_on_restart) == 0 &&
      get(c, L::current_level) == first_level && get(c, L::direct_start_flag) == 0 && get(c, L::demo_run_flag) == 0) {
    c.eax = fade_to_black_steps;
    CALL(9, fade_out_to_black);
    // Zeroes 768 bytes of the stored palette after the fade, so it holds black when the intro
    // starts.
    for (u32 i = 0; i < palette_dwords; ++i) wr32(c, L::game_screen_palette + 4 * i, 0);
    c.eax = intro_sequence;
    c.ecx = intro_mode;
    c.ebx = intro_picture_set;
    CALL(10, play_intro_sequence);
  }

  // Set whether or not the intro played, so a first game begun on a later level also uses up the
  // intro for as long as the flag stays set.
  put(c, L::first_game_started, 1);
  put(c, L::local_player_side, 0);
  // One dword write fills four bytes: `local_player_type` becomes 0 and the three bytes behind it
  // 1, 2 and 3.
  wr32(c, L::local_player_type.address, side_colour_order);
  wr32(c, L::side_colour_table, side_colour_order);
  put(c, L::other_player_type, 1);
  put(c, L::level_start_byte_10ef337, 1);
  put(c, L::front_end_byte_1128984, 1);

  CALL(11, load_level_for_session);
  return L::enter_level.address;
#undef CALL
}

}  // namespace kolv::dos_session::front_end
