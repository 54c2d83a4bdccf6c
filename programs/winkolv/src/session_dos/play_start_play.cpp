// Entering play after the level set-up: the saved game that the front end
// asked for, the two handshakes with the other machine of a link game, the
// play palette and driver table, the sides' start points and the link
// checksum of the set-up; then the frame-loop top, where every frame starts.
#include "session_dos/play_start.h"
#include "session_dos/play_start_shared.h"

namespace kolv::dos_session::play_start {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;

constexpr recomp::Routine self = L::enter_play;
constexpr u32 at(u32 n) { return recomp::return_point(self, n); }

// The session exits of entering play.
constexpr u32 saved_game_not_loaded_exit = 38;
constexpr u32 no_handshake_answer_exit = 369;

constexpr u32 palette_bytes = 768;

// The saved game that the front end asked for, tried on up to twenty slots
// (the count in EDX, which the callees keep). Returns the label where the
// body goes on: the restart point after the last failed try, else none (0
// with `loaded` set) or `body_leave`.
u32 load_requested_saved_game(CpuState& c, bool& loaded) {
  loaded = false;
  c.edx = play_start_load_tries;
  for (;;) {
    put(c, L::blink_enabled, 0);
    c.eax = get(c, L::load_slot_number);
    c.ebx = get(c, L::load_slot_argument);
    DOS_BODY_CALL(c, L::load_saved_slot, at(1));
    if (!c.cf) break;
    DOS_BODY_CALL(c, L::next_slot_number, at(2));
    put(c, L::load_slot_number, c.ecx);
    c.edx -= 1;
    if (c.edx == 0) {
      put(c, L::session_exit_code, saved_game_not_loaded_exit);
      return L::session_restart_point.address;
    }
    recomp::service_check(c);
  }
  put(c, L::screen_update_enabled, 0);
  recomp::set_cx(c, 3);
  DOS_BODY_CALL(c, L::wait_display_frames, at(3));
  GUEST_GO_ON_OR(body_call_slot(c, dos_page_control_slot, at(4)), body_leave);
  put(c, L::screen_switch_flag, 0);
  put(c, L::game_was_loaded, 1);
  put(c, L::load_slot_request, 0);
  loaded = true;
  return recomp::body_leave;
}

// One handshake with the other machine: the message at `message`, waited
// for without a limit. Returns the label where the body goes on: the restart
// point when no answer came, else none (0 with `answered` set) or
// `body_leave`.
u32 handshake(CpuState& c, u32 message, u32 call_site, bool& answered) {
  answered = false;
  c.esi = message;
  put(c, L::link_wait_countdown, 0xFFFF);
  c.eax = 2;
  put(c, L::link_step_before_send, 0);
  DOS_BODY_CALL(c, L::send_link_message_and_wait, at(call_site));
  c.eax = 1;
  if (c.cf) {
    DOS_BODY_CALL(c, L::send_link_abort, at(call_site + 1));
    put(c, L::session_exit_code, no_handshake_answer_exit);
    return L::session_restart_point.address;
  }
  answered = true;
  return recomp::body_leave;
}

// The eight words of the start points, x0..x3 then y0..y3 in the copy.
void keep_start_points(CpuState& c) {
  for (u32 side = 0; side < 4; ++side) {
    wr16(c, L::saved_start_points + 2 * side, rd16(c, L::side_start_points + 4 * side));
    wr16(c, L::saved_start_points + 8 + 2 * side, rd16(c, L::side_start_points + 4 * side + 2));
  }
}

void restore_start_points(CpuState& c) {
  for (u32 side = 0; side < 4; ++side) {
    wr16(c, L::side_start_points + 4 * side, rd16(c, L::saved_start_points + 2 * side));
    wr16(c, L::side_start_points + 4 * side + 2, rd16(c, L::saved_start_points + 8 + 2 * side));
  }
}

// The link checksum of the set-up: eight dwords of the level's checksums and
// the dword kept among the code before the level set-up, summed in 32 bits.
u32 link_setup_sum(CpuState& c) {
  u32 sum = 0;
  for (u32 k = 0; k < 8; ++k) sum += rd32(c, L::level_checksums + 4 * k);
  return sum + rd32(c, L::link_checksum_code_dword.address);
}

}  // namespace

u32 enter_play(CpuState& c) {
  if (get(c, L::load_slot_request) != 0) {
    bool loaded = false;
    const u32 next = load_requested_saved_game(c, loaded);
    if (!loaded) return next;
  } else {
    put(c, L::game_was_loaded, 0);
  }

  put(c, L::cleared_order_dword, 0);
  recomp::fill_guest(c, L::play_message_marks, 0xFF, 16);
  put(c, L::message_line_active, 0);
  put(c, L::blink_enabled, 0);

  bool answered = false;
  if (const u32 next = handshake(c, L::first_play_handshake, 5, answered); !answered) return next;

  DOS_BODY_CALL(c, L::release_time_slice, at(7));
  DOS_BODY_CALL(c, L::svga_switch_step, at(8));
  for (u32 i = 0; i < palette_bytes; i += 4) {
    const u32 a = rd32(c, L::working_palette + i);
    wr32(c, L::working_palette + i, rd32(c, L::level_palette + i));
    wr32(c, L::level_palette + i, a);
  }
  c.eax = 0x300;
  DOS_BODY_CALL(c, L::fade_out_to_black, at(9));
  DOS_BODY_CALL(c, L::check_data_file, at(10));
  DOS_BODY_CALL(c, L::use_alternate_render_drivers, at(11));
  DOS_BODY_CALL(c, L::load_palette_file, at(12));
  DOS_BODY_CALL(c, L::init_mouse_dos, at(13));
  if (get(c, L::high_resolution_flag) != 0) {
    // The pointer's vertical range.
    c.eax = 8;
    c.ecx = 0;
    c.edx = (get(c, L::screen_height) * 4 - 8) & 0xFFFFFFF8u;
    DOS_BODY_CALL(c, L::call_mouse_driver, at(14));
  }

  GUEST_GO_ON_OR(body_call_slot(c, slot::refresh_after_setup, at(15)), body_leave);
  for (u32 i = 0; i < palette_bytes; i += 4) wr32(c, L::game_screen_palette + i, rd32(c, L::working_palette + i));
  DOS_BODY_CALL(c, L::set_black_palette, at(16));
  c.esi = L::game_screen_palette;
  c.eax = 0x200;
  DOS_BODY_CALL(c, L::fade_in_palette, at(17));
  DOS_BODY_CALL(c, L::build_cycle_palette, at(18));
  put(c, L::pulse_position, 255);
  c.esi = L::game_screen_palette;
  DOS_BODY_CALL(c, L::build_palette_shade_tables, at(19));
  DOS_BODY_CALL(c, L::build_shade_table, at(20));

  put(c, L::toggle_a_flag, 0);
  put(c, L::resume_frame, get(c, L::frame_count) + 5);
  DOS_BODY_CALL(c, L::reset_link_packet_state, at(21));

  if (const u32 next = handshake(c, L::second_play_handshake, 22, answered); !answered) return next;

  c.esi = L::second_play_handshake;
  DOS_BODY_CALL(c, L::clear_link_messages, at(24));
  wr32(c, L::link_player_active, 0);
  put(c, L::link_byte_581b76, 0);
  recomp::set_ax(c, get(c, L::player_count));
  DOS_BODY_CALL(c, L::set_local_player_number, at(25));
  wr16(c, L::keyboard_last_key + get(c, L::interrupt_object_displacement), 0);

  keep_start_points(c);
  DOS_BODY_CALL(c, L::check_disk_space, at(26));

  if (get(c, L::link_play_flag) != 0) {
    put(c, L::link_setup_checksum, link_setup_sum(c));
    put(c, L::level_data_sum_pending, 1);
    put(c, L::key_read_flag, 0);
  }
  return L::frame_loop_top.address;
}

u32 frame_loop_top(CpuState& c) {
  restore_start_points(c);
  put(c, L::disc_prompt_block_flag, 0);
  put(c, L::frame_wait_mark, 0);
  put(c, L::session_active, 1);
  put(c, L::frame_top_dword_10fcbe5, get(c, L::message_state));
  if (get(c, L::frame_count) == get(c, L::resume_frame)) put(c, L::game_suspended, 0);
  return L::frame_loop_second;
}

u32 frame_loop_second(CpuState& c) {
  constexpr recomp::Routine second{L::frame_loop_second};
  DOS_BODY_CALL(c, L::track_peak_difference, recomp::return_point(second, 1));
  put(c, L::frame_top_pointer_110dd2a, L::frame_top_area_110dd36);
  put(c, L::frame_top_dword_11c5af6, 0);
  put(c, L::sound1_guard, 0);
  put(c, L::frame_byte_4eab2b, 0);
  if (get(c, L::frame_count) == get(c, L::ambient_sound_deadline)) return L::frame_ambient_deadline_label;
  return L::frame_sequence_label_dos;
}

}  // namespace kolv::dos_session::play_start
