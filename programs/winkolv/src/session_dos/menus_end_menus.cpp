// The DOS session's in-game menus: the quit menu, the in-game menu, the L
// and S menus, the pause screen and the restart menu. Each holds the game
// while it runs and then gives it back, restarts the level or leaves for the
// front end.
#include "session_dos/menus_end.h"
#include "session_dos/menus_end_steps.h"

namespace kolv::dos_session::menus_end {
namespace {

using recomp::return_point;

// The session exit codes of the screens that leave the game.
constexpr u32 exit_from_quit_menu = 39;
constexpr u32 exit_from_in_game_menu = 40;
constexpr u32 exit_from_load_menu = 41;
constexpr u32 exit_from_save_menu = 42;
constexpr u32 exit_from_pause_screen = 43;

// The pause mark's place, 120 and 90 further in high resolution, and the
// passes of the pause screen before it reads keys.
constexpr u32 pause_mark_x = 116, pause_mark_y = 90;
constexpr u32 pause_mark_high_x = 236, pause_mark_high_y = 180;
constexpr u8 pause_passes_before_keys = 3;
// The pause screen shows its page with this driver mode; its mark turns
// through eight steps, showing image 0 for four and image 1 for four.
constexpr u32 pause_show_mode = 3;
constexpr u16 pause_mark_steps_mask = 7;

// The fade before the restart: AH = 3 steps.
constexpr u32 restart_fade = 0x300;

// The end of an exit: the exit code, the closing picture, the restart point.
u32 finish_exit(CpuState& c, recomp::Routine self, u32 site, u32 code) {
  put(c, L::session_exit_code, code);
  DOS_BODY_CALL(c, L::show_picture_screen, return_point(self, site));
  return menu_jump_to_restart(c, L::session_restart_point.address);
}

// An exit for the front end: the settings file first.
u32 exit_to_front_end(CpuState& c, recomp::Routine self, u32 site, u32 code) {
  DOS_BODY_CALL(c, L::write_settings_file, return_point(self, site));
  return finish_exit(c, self, site + 1, code);
}

// The game goes on: the game screen's hot spots again, and the frame loop.
u32 resume_frame_loop(CpuState& c, recomp::Routine self, u32 site) {
  DOS_BODY_CALL(c, L::set_game_screen_hotspots, return_point(self, site));
  put(c, L::game_suspended, 0);
  return L::frame_loop_top.address;
}

// The pause mark with image `image` at its place.
[[nodiscard]] bool draw_pause_mark(CpuState& c, recomp::Routine self, u32 site, u32 image) {
  const bool high = get(c, L::high_resolution_flag) != 0;
  c.eax = high ? pause_mark_high_x : pause_mark_x;
  c.ebx = high ? pause_mark_high_y : pause_mark_y;
  c.ecx = image;
    DOS_BODY_CALL_OR(c, L::draw_wait_mark, return_point(self, site), false);
  return true;
}

// The L and S menus: one pattern, with their clears in another order.
u32 load_or_save_menu(CpuState& c, bool save) {
  const recomp::Routine self = save ? L::save_menu_dos : L::load_menu_dos;
  put(c, L::game_suspended, 1);
  DOS_BODY_CALL(c, L::clear_sound_and_frame_bytes, return_point(self, 1));
  if (save) {
    put(c, L::menu_pointer_x, 0);
    put(c, L::menu_pointer_y, 0);
    put(c, L::menu_word_a, 0);
    put(c, L::menu_word_b, 0);
    DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, return_point(self, 2));
  } else {
    DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, return_point(self, 2));
    put(c, L::menu_word_a, 0);
    put(c, L::menu_word_b, 0);
  }
  put(c, L::in_game_menu_open, 1);
  if (save) {
    DOS_BODY_CALL(c, L::save_slot_list_screen, return_point(self, 3));
  } else {
    DOS_BODY_CALL(c, L::load_game_menu, return_point(self, 3));
  }
  put(c, L::in_game_menu_open, 0);
  if (get(c, L::menu_quit_request) != 0) {
    DOS_BODY_CALL(c, L::write_settings_file, return_point(self, 4));
    put(c, L::menu_quit_request, 0);
    return finish_exit(c, self, 5, save ? exit_from_save_menu : exit_from_load_menu);
  }
  return resume_frame_loop(c, self, 6);
}

}  // namespace

u32 quit_menu(CpuState& c) {
  static constexpr recomp::Routine self = L::quit_menu_dos;
  const auto at = [](u32 n) { return return_point(self, n); };
  DOS_BODY_CALL(c, L::flush_link_packet, at(1));
  put(c, L::game_suspended, 1);
  put(c, L::peer_quit_seen, 0);
  put(c, L::menu_word_c, 0);
  DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, at(2));
  put(c, L::menu_from_game, 1);
  put(c, L::in_game_menu_open, 1);
  DOS_BODY_CALL(c, L::menu_input_loop, at(3));
  put(c, L::menu_from_game, 0);
  put(c, L::in_game_menu_open, 0);
  if (c.cf) {
    // In link play these leave the session themselves.
    if (get(c, L::link_quit_flag) != 0) {
      DOS_BODY_CALL(c, L::send_link_quit, at(4));
    } else {
      DOS_BODY_CALL(c, L::send_link_abort, at(5));
    }
    put(c, L::session_active, 0);
    return exit_to_front_end(c, self, 6, exit_from_quit_menu);
  }
  DOS_BODY_CALL(c, L::send_link_side_records, at(8));
  put(c, L::key_read_flag, 0);
  DOS_BODY_CALL(c, L::set_game_screen_hotspots, at(9));
  put(c, L::in_game_menu_open, 0);
  put(c, L::link_quit_flag, 0);
  put(c, L::peer_quit_seen, 0);
  put(c, L::game_suspended, 0);
  return L::frame_link_check;
}

u32 in_game_menu(CpuState& c) {
  static constexpr recomp::Routine self = L::in_game_menu_dos;
  const auto at = [](u32 n) { return return_point(self, n); };
  put(c, L::in_game_menu_open, 1);
  put(c, L::game_suspended, 1);
  DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, at(1));
  DOS_BODY_CALL(c, L::game_menu_loop, at(2));
  // PUSHFD around the settings file: the menu's carry decides.
  recomp::push32(c, recomp::pack_eflags(c));
  DOS_BODY_CALL(c, L::write_settings_file, at(3));
  recomp::unpack_eflags(c, recomp::pop32(c));
  put(c, L::game_suspended, 0);
  if (!c.cf) return body_return(c, at(4));
  DOS_BODY_CALL(c, L::send_link_abort, at(5));
  return exit_to_front_end(c, self, 6, exit_from_in_game_menu);
}

u32 load_menu(CpuState& c) { return load_or_save_menu(c, false); }
u32 save_menu(CpuState& c) { return load_or_save_menu(c, true); }

u32 pause_screen(CpuState& c) {
  static constexpr recomp::Routine self = L::pause_screen_dos;
  put(c, L::pause_countdown, pause_passes_before_keys);
  DOS_BODY_CALL(c, L::clear_sound_and_frame_bytes, return_point(self, 1));
  put(c, L::screen_update_enabled, 0);
  menu_push_settle_count(c);
  return pause_screen_after_set_up(c);
}

u32 pause_screen_after_set_up(CpuState& c) {
  static constexpr recomp::Routine self = L::pause_screen_after_set_up;
  const auto at = [](u32 n) { return return_point(self, n); };
  if (!menu_settle_display(c, self, 1)) return body_leave;
  DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, at(3));
  put(c, L::game_suspended, 1);
  if (!draw_pause_mark(c, self, 4, 0)) return body_leave;
  put(c, L::shared_step_word, 0);

  for (;;) {
    DOS_BODY_CALL(c, L::run_palette_fade_step, at(5));
    put(c, L::key_read_flag, 1);
    if (get(c, L::pause_countdown) != 0) {
      put(c, L::pause_countdown, static_cast<u8>(get(c, L::pause_countdown) - 1));
    } else {
      DOS_BODY_CALL(c, L::check_link_alive, at(6));
    }
    const u16 step = (get(c, L::shared_step_word) + 1) & pause_mark_steps_mask;
    put(c, L::shared_step_word, step);
    if (!draw_pause_mark(c, self, 7, step / 4u)) return body_leave;
    c.eax = pause_show_mode;
    GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, at(8)), body_leave);
    if (get(c, L::pause_countdown) == 0) {
      put(c, L::in_game_menu_open, 1);
      DOS_BODY_CALL(c, L::poll_key, at(9));
      if (c.cf) {
        const u8 key = recomp::al(c);
        if (get(c, L::link_play_flag) == 0 && (key == 'q' || key == 'Q')) {
          put(c, L::menu_from_game, 1);
          DOS_BODY_CALL(c, L::menu_input_loop, at(10));
          put(c, L::menu_from_game, 0);
          if (!c.cf) break;
          DOS_BODY_CALL(c, L::send_link_abort, at(11));
          return exit_to_front_end(c, self, 12, exit_from_pause_screen);
        }
        if (key == 'p') break;
      }
    }
    recomp::service_check(c);
  }

  // The game goes on.
  static constexpr recomp::Routine resume{L::pause_screen_resume};
  DOS_BODY_CALL(c, L::send_link_side_records, return_point(resume, 1));
  put(c, L::screen_update_enabled, 1);
  put(c, L::key_read_flag, 0);
  put(c, L::in_game_menu_open, 0);
  DOS_BODY_CALL(c, L::set_game_screen_hotspots, return_point(resume, 2));
  put(c, L::game_suspended, 0);
  put(c, L::link_quit_flag, 0);
  put(c, L::peer_quit_seen, 0);
  return body_return(c, return_point(resume, 3));
}

u32 restart_menu(CpuState& c) {
  static constexpr recomp::Routine self = L::restart_menu_dos;
  const auto at = [](u32 n) { return return_point(self, n); };
  DOS_BODY_CALL(c, L::clear_sound_and_frame_bytes, at(1));
  put(c, L::menu_pointer_x, 0);
  put(c, L::menu_pointer_y, 0);
  put(c, L::menu_word_a, 0);
  put(c, L::menu_word_b, 0);
  put(c, L::menu_word_c, 0);
  DOS_BODY_CALL(c, L::clear_screen_and_centre_pointer, at(2));
  put(c, L::in_game_menu_open, 1);
  put(c, L::menu_from_game, 1);
  put(c, L::restart_menu_state, 0);
  DOS_BODY_CALL(c, L::menu_input_loop_alt, at(3));
  put(c, L::game_suspended, 0);
  if (c.cf) {
    put(c, L::in_game_menu_open, 0);
    DOS_BODY_CALL(c, L::write_settings_file, at(4));
    put(c, L::session_active, 0);
    c.eax = restart_fade;
    DOS_BODY_CALL(c, L::fade_out_to_black, at(5));
    DOS_BODY_CALL(c, L::load_level_for_session, at(6));
    return menu_jump_to_restart(c, L::enter_level.address);
  }
  put(c, L::key_read_flag, 0);
  put(c, L::in_game_menu_open, 0);
  return resume_frame_loop(c, self, 7);
}

}  // namespace kolv::dos_session::menus_end
