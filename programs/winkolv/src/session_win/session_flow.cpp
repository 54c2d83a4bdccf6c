// The session flow: the session entry that the shell calls, the front-end
// return point that every way out of a level comes back to, and the top and
// end of the in-game loop around the frame.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::return_point;

// The state that the return point and the level start clear in link games:
// the link byte table filled with 0xFF, and 238 bytes cleared as 55 words and
// then 32 dwords.
void clear_link_frame_state(CpuState& c) {
  // The words cover bytes 0 to 109, so the dwords start at 110 and end with byte 237. The link
  // byte table is not touched here; the caller fills it through fill_link_byte_table just before.
  for (u32 i = 0; i < 55; ++i) recomp::wr16(c, L::link_order_state_block + 2 * i, 0);
  for (u32 i = 0; i < 32; ++i) recomp::wr32(c, L::link_order_state_block + 110 + 4 * i, 0);
}

}  // namespace

// Runs the one-time setup and then hands over to the front-end return point. A guest call that
// does not come back normally makes the piece give body_leave, here and in the other pieces.
u32 session_entry(CpuState& c) {
  constexpr recomp::Routine self = L::run_game_session_body;
  GUEST_CALL_OR(c, L::reset_link_packet_state, return_point(self, 1), recomp::body_leave);
  c.eax = 0;
  recomp::push_all_registers(c);
  // Taken after the registers are pushed, so each later reset of ESP to this value finds them on
  // top of the stack. EAX was cleared first, so the saved EAX is 0.
  put(c, L::session_stack_pointer, c.esp);
  put(c, L::session_word_4d69a0, 43);
  put(c, L::session_word_5cd0b0, 43);
  put(c, L::session_level_copy, get(c, L::current_level_number));
  // Without a mouse the session stops before any mouse routine is called, with 3 as the reason.
  if (get(c, L::mouse_present_flag) == 0) {
    put(c, L::quit_reason, 3);
    return recomp::body_jump_out(c, L::quit_game_session.address);
  }
  GUEST_CALL_OR(c, L::reset_mouse_driver_settings, return_point(self, 2), recomp::body_leave);
  GUEST_CALL_OR(c, L::init_mouse_for_game_screen, return_point(self, 3), recomp::body_leave);
  put(c, L::frame_ticks, 3);
  if (get(c, L::fast_frames_setting) != 0) {
    put(c, L::frame_ticks, 1);
    put(c, L::fast_frames_word_4d67ba, 6);
    put(c, L::fast_frames_word_4d67bc, 2);
  }
  put(c, L::link_quit_request, 0);
  return L::return_to_front_end.address;
}

// The full return: it also clears screen_taken_flag and leave_after_mission, which a jump to the
// second label leaves as they are.
u32 front_end_return(CpuState& c) {
  put(c, L::in_game_flag, 0);
  put(c, L::screen_taken_flag, 0);
  put(c, L::session_byte_56d2e4, 0);
  put(c, L::leave_after_mission, 0);
  GUEST_CALL_OR(c, L::reset_link_packet_state, return_point(L::return_to_front_end, 1), recomp::body_leave);
  return L::return_to_front_end_second.address;
}

// Ends what the last level left running, then resets the shared state for the next pass. The quit
// requests have to be acted on before they are cleared, and the sounds are stopped before the
// stack is reset.
u32 front_end_return_second(CpuState& c) {
  constexpr recomp::Routine self = L::return_to_front_end_second;
  put(c, L::session_byte_5824e5, 0);
  put(c, L::in_game_flag, 0);
  GUEST_CALL_OR(c, L::reset_link_packet_state, return_point(self, 1), recomp::body_leave);
  put(c, L::session_byte_56d2e4, 0);
  put(c, L::session_byte_56d2d6, 1);
  // Outside linked games the current level's byte in the played table is cleared on each pass.
  if (get(c, L::link_game_active) == 0) recomp::wr8(c, L::level_played_table + get(c, L::current_level_number), 0);
  GUEST_CALL_OR(c, L::window_layer_call, return_point(self, 2), recomp::body_leave);
  if (get(c, L::link_game_active) != 0) {
    put(c, L::link_byte_4e1f87, 0);
    put(c, L::link_byte_590aa1, 0);
    GUEST_CALL_OR(c, L::fill_link_byte_table, return_point(self, 3), recomp::body_leave);
    clear_link_frame_state(c);
    // Both announce the end and jump back to the second entry; a leave also
    // closes the link session, so the next pass skips this.
    if (get(c, L::link_quit_request) != 0) {
      GUEST_CALL_OR(c, L::flush_link_packet, return_point(self, 4), recomp::body_leave);
      GUEST_CALL_OR(c, L::leave_linked_game, return_point(self, 5), recomp::body_leave);
    } else if (get(c, L::local_quit_request) != 0) {
      GUEST_CALL_OR(c, L::flush_link_packet, return_point(self, 6), recomp::body_leave);
      GUEST_CALL_OR(c, L::quit_linked_game, return_point(self, 7), recomp::body_leave);
    }
  }
  put(c, L::local_quit_request, 0);
  put(c, L::link_quit_request, 0);

  recomp::push_all_registers(c);
  // The routine takes its argument on the stack and leaves it there, hence the 4 added to ESP
  // afterwards.
  recomp::push32(c, 0);
  GUEST_CALL_OR(c, L::stop_music_win_2, return_point(self, 8), recomp::body_leave);
  c.esp += 4;
  GUEST_CALL_OR(c, L::stop_all_sound_effects_win, return_point(self, 9), recomp::body_leave);
  recomp::pop_all_registers(c);

  // The abandoned level's nested calls are thrown away here.
  c.esp = get(c, L::session_stack_pointer);

  put(c, L::session_byte_56d2e4, 0);
  put(c, L::level_loading, 0);
  put(c, L::link_byte_4e1f5d, 0);
  if (get(c, L::link_game_active) != 0) {
    put(c, L::link_byte_4e1f5d, 1);
    put(c, L::link_dword_4d6a80, 0);
  }

  recomp::set_al(c, 1);
  // AL counts up while ECX counts down: mark 1 goes with 250 and mark 250 with 1. Both are kept on
  // the guest stack across the call, so the routine may change either register.
  for (u32 count = 250; count != 0; --count) {
    // A 16-bit push of AX done by hand; the matching 2 is added back after the count has been
    // popped.
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::ax(c));
    recomp::push32(c, count);
    c.ecx = count;
    GUEST_CALL_OR(c, L::clear_object_mark_byte, return_point(self, 10), recomp::body_leave);
    c.ecx = recomp::pop32(c);
    recomp::set_ax(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    recomp::set_al(c, recomp::al(c) + 1u);
    recomp::service_check(c);
  }

  put(c, L::screen_refresh_byte_4e15b1, 0);
  put(c, L::image_cache_next, get(c, L::image_cache_base));

  GUEST_CALL_OR(c, L::reset_marker_table, return_point(self, 11), recomp::body_leave);
  c.esi = L::default_byte_list;
  GUEST_CALL_OR(c, L::apply_byte_list, return_point(self, 12), recomp::body_leave);
  GUEST_CALL_OR(c, L::clear_move_records, return_point(self, 13), recomp::body_leave);
  put(c, L::session_byte_4e1e48, 0);

  // Only the first pass of the program does this, since the flag is set right after. The driver
  // routine is entry 24 of the table, at byte 96.
  if (get(c, L::front_end_started) == 0) {
    GUEST_GO_ON_OR(
        recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table + 4 * 24), return_point(self, 14)),
        recomp::body_leave);
    put(c, L::screen_refresh_byte_4e15b1, 0);
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, 15), recomp::body_leave);
    GUEST_CALL_OR(c, L::present_frame_twice, return_point(self, 16), recomp::body_leave);
    recomp::pop_all_registers(c);
  }
  put(c, L::front_end_started, 1);
  put(c, L::requested_level, 0xFF);
  return L::finish_session_pass.address;
}

u32 game_loop_top(CpuState& c) {
  // The countdown stops at -1: from 0 it becomes -1, and the next pass makes -2 and stores -1
  // again, so it never wraps round to a positive value. While it is negative, a loop byte with bit
  // 7 set is raised to 0xFF.
  const u32 countdown = get(c, L::loop_countdown_58c554) - 1;
  put(c, L::loop_countdown_58c554, countdown);
  if (static_cast<int32_t>(countdown) < 0) {
    put(c, L::loop_countdown_58c554, 0xFFFFFFFFu);
    if (get(c, L::loop_byte_58c553) & 0x80) put(c, L::loop_byte_58c553, 0xFF);
  }
  put(c, L::menu_exit_dword_5de71c, 0);
  // The start positions, x0..x3 then y0..y3, from the copy the level start took.
  for (u32 side = 0; side < 4; ++side) {
    // Turns two lists into pairs: for side 1 the x comes from byte 2 and the y from byte 10 of the
    // copy, and they go to bytes 4 and 6.
    recomp::wr16(c, L::start_positions + 4 * side, recomp::rd16(c, L::saved_start_positions + 2 * side));
    recomp::wr16(c, L::start_positions + 4 * side + 2, recomp::rd16(c, L::saved_start_positions + 8 + 2 * side));
  }
  put(c, L::cd_redraw_byte, 0);
  put(c, L::loop_byte_5824a8, 0);
  put(c, L::in_game_flag, 1);
  put(c, L::loop_dword_56c6d1, get(c, L::loop_dword_5c4e3c));
  // The menu flag is dropped only on the pass whose frame number equals the one stored, not on
  // later ones.
  if (get(c, L::menu_clear_frame) == get(c, L::frame_counter)) put(c, L::menu_active_flag, 0);
  return L::frame_sequence_label;
}

// Decides where the loop goes after a frame: to the front end when the level ends or the menu is
// left with a quit, back to the loop top when the link check sets the carry, otherwise to the key
// commands.
u32 end_of_frame_checks(CpuState& c) {
  constexpr recomp::Routine self{L::end_of_frame_label};
  if (get(c, L::level_end_request) != 0) {
    put(c, L::menu_active_flag, 0);
    // Cleared before the calls, so one request ends one level only.
    put(c, L::level_end_request, 0);
    GUEST_CALL_OR(c, L::window_layer_call, return_point(self, 1), recomp::body_leave);
    put(c, L::exit_path_code, 40);
    GUEST_CALL_OR(c, L::show_exit_picture, return_point(self, 2), recomp::body_leave);
    return L::return_to_front_end.address;
  }
  // In a linked game the menu keys count only while the local player's side state is not 0; a set
  // mission-end key state blocks them in any game.
  const bool menu_check =
      get(c, L::mission_end_key_state) == 0 &&
      (get(c, L::link_game_active) == 0 || recomp::rd8(c, L::side_state + get(c, L::local_player_side)) != 0);
  if (menu_check) {
    put(c, L::menu_check_byte_5824e2, 1);
    GUEST_CALL_OR(c, L::check_menu_keys, return_point(self, 3), recomp::body_leave);
    put(c, L::menu_check_byte_5824e2, 0);
    if (c.cf) {
      // The in-game options menu.
      GUEST_CALL_OR(c, L::flush_link_packet, return_point(self, 4), recomp::body_leave);
      put(c, L::menu_active_flag, 1);
      put(c, L::local_quit_request, 0);
      put(c, L::screen_word_4d6856, 0);
      GUEST_CALL_OR(c, L::clear_screen_and_centre_pointer, return_point(self, 5), recomp::body_leave);
      put(c, L::menu_flag_b, 1);
      put(c, L::screen_taken_flag, 1);
      GUEST_CALL_OR(c, L::frontend_screen_loop, return_point(self, 6), recomp::body_leave);
      put(c, L::menu_exit_dword_5de71c, 0);
      put(c, L::menu_flag_b, 0);
      put(c, L::screen_taken_flag, 0);
      // This is still the carry from frontend_screen_loop, as only stores lie between. A guest
      // call put in between could change it. Set, it means the player leaves the level.
      if (c.cf) {
        if (get(c, L::link_quit_request) != 0) {
          GUEST_CALL_OR(c, L::leave_linked_game, return_point(self, 7), recomp::body_leave);
        } else {
          GUEST_CALL_OR(c, L::quit_linked_game, return_point(self, 8), recomp::body_leave);
        }
        put(c, L::in_game_flag, 0);
        GUEST_CALL_OR(c, L::window_layer_call, return_point(self, 9), recomp::body_leave);
        return leave_level(c, 39);
      }
      // Back to the game: the screen loop took over the display, so the game's hotspots are set
      // again and the flags raised for the menu are lowered.
      GUEST_CALL_OR(c, L::send_link_side_records, return_point(self, 10), recomp::body_leave);
      put(c, L::hotspot_poll_byte_575536, 0);
      GUEST_CALL_OR(c, L::set_game_screen_hotspots, return_point(self, 11), recomp::body_leave);
      put(c, L::screen_taken_flag, 0);
      put(c, L::link_quit_request, 0);
      put(c, L::local_quit_request, 0);
      put(c, L::menu_active_flag, 0);
    }
  }
  GUEST_CALL_OR(c, L::check_link_message_state, return_point(self, 12), recomp::body_leave);
  // A set carry skips the key commands for this pass.
  if (c.cf) return L::game_loop_top.address;
  return L::run_game_key_commands.address;
}

}  // namespace kolv::session
