// The level start of the DOS session: the link start on the machine that
// chose the game and on the other one, the level-start message received on
// the title screen, the level load, the exchange of the graphics setting
// between the two machines, and the entry into the level, which leaves the
// front end's stack behind and goes on to the level set-up before play.
#include "session_dos/front_end.h"

#include "display_driver/driver.h"

namespace kolv::dos_session::front_end {
namespace {

using recomp::rd32;
using recomp::wr32;
using recomp::wr8;

// Goes into link_wait_countdown, so a wait lasts as long as the other machine takes; the abort
// keys or a lost line still end it, through check_link_alive.
constexpr u16 wait_without_limit = 0xFFFF;
constexpr u32 start_repeat_sends = 2, setting_repeat_sends = 5;
constexpr u32 start_link_exit = 30, setting_link_exit = 29;
constexpr u32 answer_resends = 3, handshake_bytes = 9;
constexpr u32 port_digit_tries = 5;
constexpr u8 no_port_digit = 255;
// The values run from 0 to 3, so setting_values itself, 4, can also mark "no answer yet" in the
// exchange.
constexpr u32 setting_sends = 5, setting_message_bytes = 6, setting_values = 4;
constexpr u32 setting_answer_ticks = 0x834;
constexpr u16 panel_x_low_resolution = 0x120, panel_x_high_resolution = 0x250, panel_y = 48;

// The link message at `message` sent and waited for: no limit on the wait,
// `repeats` sends after the answer; CF set when no answer came.
[[nodiscard]] bool send_and_wait(CpuState& c, u32 message, u32 repeats, bool whole_eax, u32 return_address) {
  c.esi = message;
  put(c, L::link_wait_countdown, wait_without_limit);
  // The callee takes the count from the low byte alone, so both forms ask for the same number of
  // sends; the second keeps the upper bytes of EAX.
  if (whole_eax) {
    c.eax = repeats;
  } else {
    recomp::set_al(c, repeats);
  }
    // False means that control did not come back here, and the callers then return body_leave. CF
    // is separate: it tells whether the other machine answered.
    DOS_BODY_CALL_OR(c, L::send_link_message_and_wait, return_address, false);
  return true;
}

[[nodiscard]] bool clear_messages(CpuState& c, u32 message, u32 return_address) {
  c.esi = message;
    DOS_BODY_CALL_OR(c, L::clear_link_messages, return_address, false);
  return true;
}

}  // namespace

// Waits until peer_start_text is answered, then returns the label of the second handshake, where
// the answering machine goes too. A piece's result is the label to go on at, or body_leave.
u32 link_game_start_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::link_game_start;
  put(c, L::message_line_active, 0);
  put(c, L::link_step_before_send, 0);
  if (!send_and_wait(c, L::peer_start_text, start_repeat_sends, true, recomp::return_point(self, 1))) return body_leave;
  // Stored before the outcome is looked at, so the code is there after a good start as well. CF
  // still comes from the wait, so nothing that changes it may be put in between.
  put(c, L::session_exit_code, start_link_exit);
  if (c.cf) return resume_at(c, L::session_restart_point.address);
  if (!clear_messages(c, L::peer_start_text, recomp::return_point(self, 2))) return body_leave;
  return L::link_game_start_second_handshake;
}

u32 link_game_start_answer_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::link_game_start_answer;
  put(c, L::message_line_active, 0);
  // Three sends without a wait; this side does its waiting in the second handshake. ESI and ECX
  // are loaded in each round, so a round does not depend on what the call left in them.
  for (u32 i = 0; i < answer_resends; ++i) {
    c.esi = L::peer_start_text;
    c.ecx = handshake_bytes;
    DOS_BODY_CALL(c, L::poll_serial_link, recomp::return_point(self, 1));
  }
  return L::link_game_start_second_handshake;
}

u32 link_game_start_second_handshake_piece(CpuState& c) {
  static constexpr recomp::Routine self{L::link_game_start_second_handshake};
  auto at = [](u32 n) { return recomp::return_point(self, n); };
  put(c, L::link_step_before_send, 0);
  if (!send_and_wait(c, L::link_start_handshake, start_repeat_sends, true, at(1))) return body_leave;
  put(c, L::session_exit_code, start_link_exit);
  if (c.cf) return resume_at(c, L::session_restart_point.address);
  if (!clear_messages(c, L::link_start_handshake, at(2))) return body_leave;
  DOS_BODY_CALL(c, L::set_up_link_players, at(3));
  // All five tries run, with no early end, and each starts from 255 again, so no try sees what the
  // one before left there.
  for (u32 i = 0; i < port_digit_tries; ++i) {
    put(c, L::world_type_sent, no_port_digit);
    DOS_BODY_CALL(c, L::set_com_port_from_digit, at(4));
  }
  put(c, L::link_map_setting, get(c, L::current_world_type));
  DOS_BODY_CALL(c, L::link_setup_finish, at(5));
  return L::load_level_for_session.address;
}

// This path goes straight to enter_level and not through load_level_for_session. The sound layer
// is restarted at 11025 Hz only after the fades and the wait.
u32 link_level_sync_received_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::link_level_sync_received;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
  c.eax = music_fade_slot;
  c.edx = music_fade_level;
  DOS_BODY_CALL(c, L::fade_music_sequence_dos, at(1));
  c.eax = fade_to_black_steps;
  DOS_BODY_CALL(c, L::fade_out_to_black, at(2));
  DOS_BODY_CALL(c, L::wait_frames_120, at(3));
  put(c, L::front_end_sound_started, 0);
  if (!restart_sound_layer(c, self, game_sample_rate, 4)) return body_leave;
  return L::enter_level.address;
}

u32 load_level_for_session_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::load_level_for_session;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  CALL(1, copy_level_texts);
  put(c, L::data_from_disk_first, 1);
  // In a link game the level comes from link_map_level and has to be in current_level before
  // load_level runs.
  if (get(c, L::link_play_flag) != 0) {
    CALL(2, select_com_port);
    put(c, L::current_level, get(c, L::link_map_level));
  }
  put(c, L::level_loading, 1);
  CALL(3, load_level);
  put(c, L::level_loading, 0);
  c.edi = L::slot_type_table;
  c.eax = L::session_file_2_name;
  c.ebx = L::level_side_source_a;
  CALL(4, copy_level_side_bytes);
  if (get(c, L::link_play_flag) == 0) {
    c.eax = L::session_file_1_name;
    c.ebx = L::level_side_source_b;
    CALL(5, empty_level_step);
  } else {
    // EDI has to change for this second copy: with the old value the call would work on
    // slot_type_table again.
    c.eax = L::session_file_2_name;
    c.ebx = L::level_side_source_b;
    c.edi = L::kind_list_table;
    CALL(6, copy_level_side_bytes);
  }
  CALL(7, set_up_level_map);
  CALL(8, computer_player_top);
  CALL(9, copy_object_byte_table);
  CALL(10, release_memory_block);
  // Entered by a call, left by a jump: the level's entry drops the return
  // address with the rest of the stack.
  return resume_at(c, L::enter_level.address);
#undef CALL
}

u32 enter_level_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::enter_level;
  auto at = [](u32 n) { return recomp::return_point(self, 0x20 + n); };
  // The exchange's call is the level entry's first instruction after the
  // stack reset.
  constexpr u32 exchange_return = L::enter_level.address + 0xd;
#define CALL(n, routine) DOS_BODY_CALL(c, L::routine, at(n))
  // A nested activation would leave its host callers waiting on a guest stack that the next line
  // throws away. So the piece starts again in the outermost activation, where this test is false.
  if (in_nested_activation(c)) return resume_at(c, self.address);
  // Return addresses pushed earlier are given up here, so the piece has to end by going on to
  // another label.
  c.esp = get(c, L::startup_stack_pointer);
  DOS_BODY_CALL(c, L::exchange_link_setting, exchange_return);

  // Comes before the map steps because it sets the same random seed on both machines of a link
  // game. Without a link it returns at once.
  CALL(1, sync_link_level_start);
  CALL(2, load_level_map);
  CALL(3, set_up_level_map);
  CALL(4, map_set_up_step);
  CALL(5, set_local_player_type);

  put(c, L::screen_update_enabled, 0);
  put(c, L::screen_switch_flag, 0);
  put(c, L::structure_draw_byte_4e15b7, 0);
  put(c, L::current_object_id, 0);
  put(c, L::pointer_screen_size_flag, 1);
  put(c, L::link_order_pending, 255);

  CALL(6, clear_link_state_block);
  CALL(7, clear_level_flag_block);
  put(c, L::link_phase, 0);
  CALL(8, set_up_view_start);
  put(c, L::selection_marker_b, 255);
  put(c, L::pointer_target_byte, 255);
  CALL(9, set_view_margin_byte);
  CALL(10, reset_level_lists);

  put(c, L::selection_pair_x, get(c, L::high_resolution_flag) != 0 ? panel_x_high_resolution : panel_x_low_resolution);
  put(c, L::selection_pair_y, panel_y);
  c.esi = L::selection_pair_next;
  put(c, L::pulse_enabled, 0);
  CALL(11, reset_level_slots);

  put(c, L::current_sequence_descriptor, get(c, L::work_buffer_8));
  if (!body_call_slot(c, slot::after_level_map_load, at(12))) return body_leave;
  // The two four-byte writes overlap by two bytes and clear six bytes in all.
  wr32(c, L::side_object_count, 0);
  wr32(c, L::side_object_count + 2, 0);
  CALL(13, reset_scroll_state);
  return L::level_setup_before_play.address;
#undef CALL
}

u32 exchange_link_setting_piece(CpuState& c) {
  static constexpr recomp::Routine self = L::exchange_link_setting;
  auto at = [](u32 n) { return recomp::return_point(self, n); };
  const bool high = get(c, L::high_resolution_flag) != 0;
  if (get(c, L::link_play_flag) == 0) {
    put(c, L::graphics_detail_level,
        get(c, high ? L::detail_level_high_resolution : L::detail_level_low_resolution));
    return body_return(c, at(15));
  }
  put(c, L::graphics_detail_level, get(c, high ? L::high_resolution_grade_copy : L::low_resolution_grade_copy));

  // One handshake of the exchange; on no answer the other player's quit is
  // answered with `quit_code` and the session restarts.
  auto handshake = [&c, &at](u32 message, u32 repeats, bool whole_eax, u32 quit_code, u32 site) -> u32 {
    // The result 1 means go on; any other value is what the piece itself has to return, so it is
    // passed straight up.
    if (!send_and_wait(c, message, repeats, whole_eax, at(site))) return body_leave;
    if (c.cf) {
      c.eax = quit_code;
      DOS_BODY_CALL(c, L::answer_peer_quit, at(site + 1));
      // While link_play_flag is set, answer_peer_quit leaves the session itself; this line is
      // reached only when link play has gone off.
      put(c, L::session_exit_code, setting_link_exit);
      return resume_at(c, L::session_restart_point.address);
    }
    if (!clear_messages(c, message, at(site + 2))) return body_leave;
    return 1;
  };
  u32 went_on = handshake(L::link_setting_handshake_1, start_repeat_sends, true, 1, 1);
  if (went_on != 1) return went_on;

  // The table holds four-byte message addresses: level 2 takes the one at +8.
  const u32 message = rd32(c, L::link_setting_messages + 4 * get(c, L::graphics_detail_level));
  for (u32 i = 0; i < setting_sends; ++i) {
    c.esi = message;
    c.ecx = setting_message_bytes;
    DOS_BODY_CALL(c, L::poll_serial_link, at(4));
  }
  went_on = handshake(L::link_setting_handshake_2, setting_repeat_sends, false, 2, 5);
  if (went_on != 1) return went_on;

  put(c, L::link_setting_deadline, get(c, L::timer_tick_count) + setting_answer_ticks);
  // The other machine's value: the first of the four answers that came.
  u32 value = setting_values;
  // A pass without a match leaves the value at 4 and the loop goes round again; check_link_alive
  // is the way out when the line drops or a player quits.
  while (value == setting_values) {
    DOS_BODY_CALL(c, L::check_link_alive, at(8));
    for (u32 k = 0; k < setting_values; ++k) {
      // The answers lie six bytes apart: k = 2 is looked for at +12, with return point 11.
      c.esi = L::link_setting_answers + setting_message_bytes * k;
      DOS_BODY_CALL(c, L::poll_link_messages, at(9 + k));
      if (get(c, L::link_message_matched) != 0) {
        value = k;
        break;
      }
    }
    recomp::service_check(c);
  }
  recomp::set_al(c, value);
  // The lower level wins: own 3 and received 1 gives 1, own 1 and received 3 stays at 1. The other
  // machine compares the same way, so both end with one level.
  if (value < get(c, L::graphics_detail_level)) put(c, L::graphics_detail_level, static_cast<u8>(value));

  went_on = handshake(L::link_setting_handshake_3, setting_repeat_sends, false, 3, 16);
  if (went_on != 1) return went_on;
  return body_return(c, at(19));
}

}  // namespace kolv::dos_session::front_end
