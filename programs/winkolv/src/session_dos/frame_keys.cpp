// The DOS session's frame-loop tail: the view step and the quit check after
// the frame's last run of steps, the link check, the order countdown, the
// key read and the action of at most one key; and the short actions that
// the game's handler and key tables enter. Every way ends at the frame-loop
// top, unless the quit menu, an in-game menu or the level end takes over.
#include "level_loading/level_data.h"
#include "session_dos/frame_keys.h"

namespace kolv::dos_session {
namespace {

using K = FrameKeysLayout;
using recomp::ah;
using recomp::al;
using recomp::return_point;

constexpr u32 next_frame = K::frame_loop_top.address;

// A frame step's marker: its routine's entry less the main routine's.
constexpr u32 step_marker(recomp::Routine routine) { return routine.address - K::dos_program_main.address; }
static_assert(step_marker(K::frame_view_step) == 0x5954D);
static_assert(step_marker(K::poll_key) == 0x5EAFE);

constexpr u32 frame_step_name_bytes = 60;

// The keys' special order codes.
constexpr u8 order_side_resigns = 249, order_side_link_quit = 244, order_link_restart = 246, order_group_delete = 251;

// Scan codes and characters the dispatch tests.
constexpr u8 scan_up = 72, scan_down = 80, scan_delete = 83, scan_f1 = 59, scan_f5 = 63;
constexpr u8 key_escape = 27, key_space = 32, key_enter = 13;

// The event log plays back from this state on.
constexpr i8 event_log_playing = 2;

bool is_key(u8 key, char lower) { return key == static_cast<u8>(lower) || key == static_cast<u8>(lower - 'a' + 'A'); }

u8 local_side_state(CpuState& c) { return recomp::rd8(c, K::side_state_table + get(c, K::local_player_side)); }

u32 keyboard_byte(CpuState& c, u32 address) { return recomp::rd8(c, address + get(c, K::keyboard_block_offset)); }

// One frame step of the tail in the unguarded form: the step's name text
// copied to the running step's record, its marker stored, its routine
// called. The call sites from `first_site` on are the step's.
[[nodiscard]] bool run_tail_step(CpuState& c, recomp::Routine self, u32 first_site, u32 name_text,
                                 recomp::Routine routine) {
  recomp::push_all_registers(c);
  c.edx = K::error_box_texts;
  c.ebx = 0;
  c.eax = 0;
  DOS_BODY_CALL_OR(c, K::profile_hook, return_point(self, first_site), false);
  c.edx = name_text;
  c.eax = 12;
  c.ecx = frame_step_name_bytes / 4;
  c.ebx = 0;
  recomp::set_logic_flags(c, 0, 4);
  c.esi = c.edx;
  c.edi = K::error_label_text;
  recomp::move_string(c, 4, 1);
  DOS_BODY_CALL_OR(c, K::profile_hook, return_point(self, first_site + 1), false);
  recomp::pop_all_registers(c);

  recomp::push_all_registers(c);
  recomp::push32(c, recomp::pack_eflags(c));
  c.eax = step_marker(routine);
  put(c, K::trace_marker, c.eax);
  put(c, K::frame_step_offset, c.eax);
  recomp::unpack_eflags(c, recomp::pop32(c));
  recomp::pop_all_registers(c);

  DOS_BODY_CALL_OR(c, routine, return_point(self, first_site + 2), false);
  return true;
}

// The order of a key, submitted with `order_pending` set around it.
u32 submit_key_order(CpuState& c, u8 code, u32 return_address) {
  put(c, K::order_code, code);
  put(c, K::order_pending, 1);
  DOS_BODY_CALL(c, K::submit_order, return_address);
  put(c, K::order_pending, 0);
  return next_frame;
}

// The call sites of the key dispatch, in source order.
enum Site : u32 {
  link_check = 1,
  link_service = 2,
  key_step = 3,  // and the two after it
  list_up = 6,
  list_down,
  line_key,
  space_select,
  tracked_clear,
  scroll_start,
  m_order,
  pause_order,
  ctrl_d_leave,
  ctrl_d_argument,
  ctrl_d_order,
  ctrl_r_order,
  f_prelude,  // F1-F5: prelude, collection or action, panel, event log
  f_action = f_prelude + 5,
  f_panel = f_action + 5,
  f_log = f_panel + 5,
  delete_record = f_log + 5,
  delete_order,
};

constexpr recomp::Routine dispatch{K::frame_link_check};
constexpr u32 at(Site s, u32 k = 0) { return return_point(dispatch, s + k); }

// M, and the order countdown.
u32 m_key(CpuState& c) {
  put(c, K::order_word_1, get(c, K::local_player_side));
  return submit_key_order(c, order_side_resigns, at(m_order));
}

// F3, the panel refresh of the frame, and the dispatcher's entry of the same.
u32 f3_key(CpuState& c, u32 prelude_return, u32 action_return) {
  DOS_BODY_CALL(c, K::panel_key_prelude, prelude_return);
  put(c, K::pending_panel_refresh, 0);
  DOS_BODY_CALL(c, K::panel_key_f3_action, action_return);
  return next_frame;
}

u32 function_key(CpuState& c, u8 scan) {
  const u32 k = scan - scan_f1;
  if (k == 2) return f3_key(c, at(f_prelude, k), at(f_action, k));
  // By key, F1 to F5 (F3 has its own action above).
  static constexpr recomp::Routine collect[] = {
      K::collect_side_objects_by_distance_a, K::collect_side_objects_by_distance_b, K::panel_key_f3_action,
      K::collect_side_objects_by_distance_d, K::collect_side_objects_by_distance_c};
  DOS_BODY_CALL(c, K::panel_key_prelude, at(f_prelude, k));
  DOS_BODY_CALL(c, collect[k], at(f_action, k));
  DOS_BODY_CALL(c, K::close_info_panel, at(f_panel, k));
  if (scan != scan_f5) DOS_BODY_CALL(c, K::log_event_code126, at(f_log, k));
  return next_frame;
}

u32 ctrl_d_key(CpuState& c) {
  if (get(c, K::link_play_flag) == 0) return next_frame;
  if (local_side_state(c) == 0) {
    DOS_BODY_CALL(c, K::submit_order_245, at(ctrl_d_leave));
    return next_frame;
  }
  put(c, K::order_word_1, get(c, K::local_player_side));
  DOS_BODY_CALL(c, K::load_order_argument, at(ctrl_d_argument));
  put(c, K::order_word_2, recomp::ax(c));
  return submit_key_order(c, order_side_link_quit, at(ctrl_d_order));
}

u32 ctrl_r_key(CpuState& c) {
  if (get(c, K::link_play_flag) == 0) return K::restart_menu_dos.address;
  const u8 side = get(c, K::local_player_side);
  if (recomp::rd8(c, K::side_flag_table + side) == 0) return next_frame;
  put(c, K::order_word_1, side);
  return submit_key_order(c, order_link_restart, at(ctrl_r_order));
}

// Delete: the current object's group, when it stands for one, is deleted.
u32 delete_key(CpuState& c) {
  if (get(c, K::current_object_id) == 0) return next_frame;
  DOS_BODY_CALL(c, K::current_object_record, at(delete_record));
  const u32 record = c.eax;
  if (static_cast<i8>(recomp::rd8(c, record + 92)) >= 0) return next_frame;
  recomp::wr8(c, K::order_word_1.address, recomp::rd8(c, record + 93));
  put(c, K::order_code, order_group_delete);
  DOS_BODY_CALL(c, K::submit_order, at(delete_order));
  return next_frame;
}

// 'f' (the capital is not tested), and where the keys that nothing takes end.
u32 f_key(CpuState& c) {
  if (al(c) == 'f' && get(c, K::toggle_f_enable) != 0) put(c, K::toggle_f_flag, ~get(c, K::toggle_f_flag));
  return next_frame;
}

// The letter keys, unless the message line or the input mode holds them.
u32 letter_keys(CpuState& c, bool message_line) {
  if (message_line) return next_frame;
  const u8 key = al(c);
  if (get(c, K::input_mode_word) == 0) {
    if (is_key(key, 'a')) {
      put(c, K::toggle_a_flag, get(c, K::toggle_a_flag) ^ 1);
      return next_frame;
    }
    const bool linked = get(c, K::link_play_flag) != 0;
    if (!linked) {
      if (is_key(key, 'm')) return m_key(c);
      if (get(c, K::key_sequence_b_position) == 0 && get(c, K::key_sequence_a_position) == 0) {
        if (is_key(key, 'l')) return K::load_menu_dos.address;
        if (is_key(key, 's')) return K::save_menu_dos.address;
      }
    }
    if ((get(c, K::mouse_buttons) & 1) == 0 && (!linked || local_side_state(c) != 0) && is_key(key, 'p')) {
      DOS_BODY_CALL(c, K::submit_pause_order, at(pause_order));
      return next_frame;
    }
  }
  if (ah(c) == scan_delete) return delete_key(c);
  return f_key(c);
}

// The key read this frame: AL = character, AH = scan code.
u32 dispatch_key(CpuState& c) {
  u8 key = al(c);
  put(c, K::frame_key_code, key);
  if (get(c, K::demo_run_flag) != 0 && key == key_escape) return K::level_end_point.address;
  if (static_cast<i8>(get(c, K::event_log_state)) >= event_log_playing) return next_frame;
  if (ah(c) == scan_up) {
    DOS_BODY_CALL(c, K::scroll_list_up, at(list_up));
    return next_frame;
  }
  if (ah(c) == scan_down) {
    DOS_BODY_CALL(c, K::scroll_list_down, at(list_down));
    return next_frame;
  }
  const bool message_line = get(c, K::chat_line_state) != 0;
  if (message_line) {
    DOS_BODY_CALL(c, K::message_line_key, at(line_key));
    key = al(c);
  } else {
    put(c, K::frame_key_count, 0);
    recomp::wr16(c, K::message_input_line, 0xFFFF);  // the input line's marker word
    const u32 last = K::last_frame_key + get(c, K::keyboard_block_offset);
    if (key == key_space) {
      if (recomp::rd8(c, last) == key) return next_frame;
      recomp::wr8(c, last, key);
      DOS_BODY_CALL(c, K::space_key_select, at(space_select));
      return next_frame;
    }
    recomp::wr8(c, last, key);
    if (get(c, K::input_mode_word) == 0 && key == key_enter) {
      DOS_BODY_CALL(c, K::clear_tracked_object, at(tracked_clear));
      DOS_BODY_CALL(c, K::start_scroll_to_position, at(scroll_start));
      return next_frame;
    }
  }
  if (keyboard_byte(c, K::keyboard_ctrl_key) != 0) {
    if (is_key(key, 'r')) return ctrl_r_key(c);
    if (is_key(key, 'd')) return ctrl_d_key(c);
    return f_key(c);
  }
  const u8 scan = ah(c);
  if (scan >= scan_f1 && scan <= scan_f5) return function_key(c, scan);
  return letter_keys(c, message_line);
}

}  // namespace

// The view step, then the quit check; on to the link check.
u32 frame_key_view_step(CpuState& c) {
  constexpr recomp::Routine self{K::frame_loop_tail};
  if (!run_tail_step(c, self, 1, K::frame_step_name_text_1007819.address, K::frame_view_step)) return body_leave;
  DOS_BODY_CALL(c, K::service_link, return_point(self, 4));
  if (get(c, K::demo_run_flag) == 0 && !(get(c, K::link_play_flag) != 0 && local_side_state(c) == 0)) {
    put(c, K::quit_check_active, 1);
    DOS_BODY_CALL(c, K::check_abort_keys, return_point(self, 5));
    put(c, K::quit_check_active, 0);
    if (c.cf) return K::quit_menu_dos.address;
  }
  return frame_key_link_check(c);
}

// The link check, the countdown to the automatic M, the panel refresh, the
// key read and the key's action.
u32 frame_key_link_check(CpuState& c) {
  DOS_BODY_CALL(c, K::link_frame_check, at(link_check));
  if (c.cf) return next_frame;
  u8 countdown = get(c, K::auto_order_countdown);
  if (countdown != 0) {
    put(c, K::auto_order_countdown, --countdown);
    if (countdown == 1) return m_key(c);
  }
  if (get(c, K::pending_panel_refresh) == 1) return f3_key(c, at(f_prelude, 2), at(f_action, 2));
  put(c, K::frame_key_count, 0);
  recomp::wr16(c, K::message_input_line, 0xFFFF);  // the input line's marker word
  put(c, K::key_read_flag, 1);
  DOS_BODY_CALL(c, K::service_link, at(link_service));
  // The key read's step ends at the key poll: its carry and key decide.
  if (!run_tail_step(c, dispatch, key_step, K::frame_step_name_text_10079b0.address, K::poll_key)) return body_leave;
  if (!c.cf) {
    put(c, K::frame_key_code, 255);
    return next_frame;
  }
  return dispatch_key(c);
}

u32 frame_key_message_line_escape(CpuState&) { return next_frame; }

u32 frame_key_inside_up_call(CpuState& c) {
  c.eax = recomp::rd32(c, c.esi);
  c.esi = c.df ? c.esi - 4 : c.esi + 4;
  const u8 al = recomp::al(c), added = recomp::rd8(c, c.eax);
  recomp::set_add_flags(c, al, added, 1);
  recomp::set_al(c, static_cast<u8>(al + added));
  return next_frame;
}

u32 frame_key_start_recording(CpuState& c) {
  constexpr recomp::Routine self = K::start_recording;
  c.esi = K::recording_start_block;
  recomp::set_ah(c, 1);
  DOS_BODY_CALL(c, K::write_game_state, return_point(self, 1));
  put(c, K::level_time, 0);
  put(c, K::event_log_state, 1);
  DOS_BODY_CALL(c, K::reset_event_log, return_point(self, 2));
  return next_frame;
}

u32 frame_key_toggle_bar(CpuState& c) {
  put(c, K::toggle_bar_flag, ~get(c, K::toggle_bar_flag));
  return next_frame;
}

u32 frame_key_panel_f3(CpuState& c) {
  return f3_key(c, return_point(K::panel_f3_entry, 1), return_point(K::panel_f3_entry, 2));
}

u32 frame_key_side_order(CpuState& c) {
  c.ebx = 0;
  DOS_BODY_CALL(c, K::submit_side_order_253, return_point(K::side_order_entry, 1));
  return next_frame;
}

// The current level's world type steps down, from 0 round to 4, and the
// level's string and world texts follow it.
u32 frame_key_cycle_world_type(CpuState& c) {
  constexpr recomp::Routine self = K::cycle_world_type;
  constexpr u8 last_world_type = 4;
  const u32 world_type = K::level_table + get(c, K::current_level) * LevelRecord::size + LevelRecord::world_type;
  u8 type = static_cast<u8>(recomp::rd8(c, world_type) - 1);
  if (static_cast<i8>(type) < 0) type = last_world_type;
  recomp::wr8(c, world_type, type);
  DOS_BODY_CALL(c, K::select_level_string, return_point(self, 1));
  DOS_BODY_CALL(c, K::copy_world_strings, return_point(self, 2));
  return next_frame;
}

u32 frame_key_no_action(CpuState&) { return next_frame; }

u32 frame_key_toggle_view(CpuState& c) {
  put(c, K::toggle_view_flag, ~get(c, K::toggle_view_flag));
  return K::frame_key_no_action.address;
}

}  // namespace kolv::dos_session
