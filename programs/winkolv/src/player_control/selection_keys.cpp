// Small routines between the player's keys and buttons and the selection:
// the view jump to the side's focus point (or leaving and restoring the
// selection), the middle button's one jump per press, following the object
// under the pointer, selecting or following the leader of the selected
// object's group, the pointer-mode option toggle of the Windows release,
// the pointer-mode byte that drops when the pointer leaves the structures
// and the current object's mark drawn at the map-view pointer; the four
// key steps that step a selection cycle, close the panel and log the key;
// the event log's slot file; and the Windows release's level stepping.
#include "player_control/selection_keys.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u8 no_focus_record = 255;
constexpr i16 focus_scroll_dx = 64;
constexpr i16 focus_scroll_dy = 32;
constexpr u8 middle_button = 0x04;
constexpr u8 two_buttons = 2;
constexpr u16 countdown_id_base = 241;  // the object search's CX counts down from it
constexpr u32 leader_by_record_mode = 0x40;  // pointer option bit 6
constexpr u32 mode_reference_byte = 16;
constexpr u32 forced_pointer_options = 0xB9;  // bits 0, 3, 4, 5 and 7
constexpr u32 alternative_hotspots = 0x200;   // pointer option bit 9
constexpr u32 slot_digit_positions[] = {4, 14};
// The file holds the image up to the entry that the write pointer names,
// that entry included; the image's largest size bounds it.
constexpr u32 event_log_entry_size = 25;
constexpr u32 event_log_image_size = 51339;

void push_word(CpuState& c, u16 v) {
  c.esp -= 2;
  wr16(c, c.esp, v);
}
u16 pop_word(CpuState& c) {
  const u16 v = rd16(c, c.esp);
  c.esp += 2;
  return v;
}

// select_object for object `id` (1-based), with the Windows release's
// list flag raised around the call where `flagged`.
template <class L>
[[nodiscard]] bool select_id(CpuState& c, u32 id, u32 site, bool flagged) {
  c.eax = id;
  if constexpr (!L::is_dos) {
    if (flagged) put(c, L::select_from_list_flag, u8{1});
  }
  GUEST_CALL_OR(c, L::select_object, site, false);
  if constexpr (!L::is_dos) {
    if (flagged) put(c, L::select_from_list_flag, u8{0});
  }
  return true;
}

// The first member of the group of `record`'s object, as a 1-based object
// id, or 0 when the object has no group or the group's first slot is empty.
template <class L>
u32 group_leader_id(CpuState& c, u32 record) {
  const u8 group = rd8(c, record + ObjectRecord::group_index);
  if (group == no_group) return 0;
  const u8 first = rd8(c, group_record<L>(group) + GroupRecord::first_member);
  if (first == empty_member) return 0;
  return first + 1u;
}

}  // namespace

template <class L>
void jump_to_side_focus_or_reselect(CpuState& c) {
  constexpr recomp::Routine self = L::jump_to_side_focus_or_reselect;
  recomp::function_entry(c, self);
  c.ebp = get(c, L::local_player_side);
  if (rd8(c, L::side_focus_marker + c.ebp) != no_focus_record) {
    c.ebp = recomp::rd32(c, L::side_focus_record + 4 * c.ebp);
    GUEST_CALL(c, L::start_scroll_to_point, return_point(self, 1));
    put(c, L::scroll_target_x, static_cast<u16>(get(c, L::scroll_target_x) - focus_scroll_dx));
    put(c, L::scroll_target_y, static_cast<u16>(get(c, L::scroll_target_y) - focus_scroll_dy));
    return recomp::guest_return(c);
  }
  if (get(c, L::current_object_id) != 0) {
    GUEST_CALL(c, L::deselect_and_report, return_point(self, 2));
    return recomp::guest_return(c);
  }
  const u16 id = get(c, L::last_selected_object_id);
  if (id != 0 && get(c, L::game_end_flag) == 0) {
    if (!select_id<L>(c, id, return_point(self, 3), true)) return;
  }
  recomp::guest_return(c);
}

template <class L>
void jump_on_third_button(CpuState& c) {
  constexpr recomp::Routine self = L::jump_on_third_button;
  recomp::function_entry(c, self);
  constexpr recomp::Global<u8> latch = L::is_dos ? L::middle_press_latch : L::third_button_latch;
  if (get(c, L::mouse_button_count) == two_buttons) return recomp::guest_return(c);
  if ((get(c, L::mouse_buttons) & middle_button) == 0) return recomp::guest_return(c);
  if (get(c, latch) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::jump_to_side_focus_or_reselect, return_point(self, 1));
  put(c, latch, u8{1});
  recomp::guest_return(c);
}

void track_object_at_pointer(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::track_object_at_pointer;
  recomp::function_entry(c, self);
  put(c, L::map_pointer_flag, u8{0});
  GUEST_CALL(c, L::find_object_at_point_in_view, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  recomp::set_ax(c, static_cast<u16>(countdown_id_base - recomp::cx(c)));
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::select_object, return_point(self, 2));
  GUEST_CALL(c, L::deselect_current_object, return_point(self, 3));
  c.eax = recomp::pop32(c);
  GUEST_CALL(c, L::toggle_tracked_object, return_point(self, 4));
  recomp::guest_return(c);
}

template <class L>
void select_group_leader_of_selected(CpuState& c) {
  constexpr recomp::Routine self = L::select_group_leader_of_selected;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0 || get(c, L::panel_pointer_block) != 0 || get(c, L::leader_select_block) != 0)
    return recomp::guest_return(c);
  c.esi = get(c, L::event_subject_record);
  if (c.esi == 0) return recomp::guest_return(c);
  const u32 id = group_leader_id<L>(c, c.esi);
  if (id == 0) return recomp::guest_return(c);
  if (!select_id<L>(c, id, return_point(self, 1), false)) return;
  recomp::guest_return(c);
}

void track_group_leader_of_selected(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::track_group_leader_of_selected;
  recomp::function_entry(c, self);
  if (get(c, L::panel_pointer_block) != 0 || get(c, L::leader_select_block) != 0) return recomp::guest_return(c);
  c.esi = get(c, L::event_subject_record);
  if (c.esi == 0) return recomp::guest_return(c);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::deselect_current_object, return_point(self, 1));
  c.esi = recomp::pop32(c);
  const u32 id = group_leader_id<L>(c, c.esi);
  if (id == 0) return recomp::guest_return(c);
  c.eax = id;
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::select_object, return_point(self, 2));
  GUEST_CALL(c, L::deselect_current_object, return_point(self, 3));
  c.eax = recomp::pop32(c);
  GUEST_CALL(c, L::toggle_tracked_object, return_point(self, 4));
  recomp::guest_return(c);
}

namespace {

// The leader selection with the list flag raised and the selection mode
// byte at `mode` for the call; AL keeps the byte's old value.
[[nodiscard]] bool select_leader_in_mode(CpuState& c, recomp::Routine self, u8 mode) {
  using L = Win;
  put(c, L::select_from_list_flag, u8{1});
  recomp::set_al(c, get(c, L::selection_mode_byte));
  recomp::push32(c, c.eax);
  put(c, L::selection_mode_byte, mode);
  GUEST_CALL_OR(c, L::select_event_group_leader, return_point(self, 1), false);
  c.eax = recomp::pop32(c);
  put(c, L::selection_mode_byte, recomp::al(c));
  put(c, L::select_from_list_flag, u8{0});
  return true;
}

}  // namespace

void select_leader_plain(CpuState& c) {
  constexpr recomp::Routine self = Win::select_leader_plain;
  recomp::function_entry(c, self);
  if (!select_leader_in_mode(c, self, 0)) return;
  recomp::guest_return(c);
}

void select_leader_by_mode(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::select_leader_by_mode;
  recomp::function_entry(c, self);
  if ((get(c, L::pointer_mode_flags) & leader_by_record_mode) == 0) {
    GUEST_CALL(c, L::select_event_group_leader, return_point(self, 2));
    return recomp::guest_return(c);
  }
  const u32 reference = get(c, L::mode6_reference_record);
  const u8 mode = reference == 0 || rd8(c, reference + mode_reference_byte) == 0 ? 1 : 0;
  if (!select_leader_in_mode(c, self, mode)) return;
  recomp::guest_return(c);
}

void reset_pointer_state(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::reset_pointer_state;
  recomp::function_entry(c, self);
  put(c, L::pointer_mode_word, 0u);
  put(c, L::selection_mode_byte, u8{0});
  put(c, L::selection_mode_byte_2, u8{0});
  const u32 options = ~get(c, L::pointer_mode_flags) | forced_pointer_options;
  put(c, L::pointer_mode_flags, options);
  if ((options & alternative_hotspots) != 0) {
    put(c, L::pointer_mode_word, get(c, L::pointer_mode_word_default));
    put(c, L::selection_mode_byte, u8{1});
    put(c, L::selection_mode_byte_2, u8{1});
  }
  put(c, get(c, L::game_mode_byte) != 0 ? L::pointer_mode_saved_linked : L::pointer_mode_saved_single, options);
  GUEST_CALL(c, L::install_pointer_mode_hotspots, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void clear_flag_unless_on_structure(CpuState& c) {
  constexpr recomp::Routine self = L::clear_flag_unless_on_structure;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::mouse_x) + get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::mouse_y) + get(c, L::camera_y));
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  if (!c.cf) put(c, L::structure_pointer_flag, u8{0});
  recomp::guest_return(c);
}

template <class L>
void run_with_view_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::run_with_view_pointer;
  recomp::function_entry(c, self);
  if (get(c, L::pointer_in_view) == 0) {
    GUEST_CALL(c, L::draw_current_object_mark, return_point(self, 1));
    return recomp::guest_return(c);
  }
  push_word(c, get(c, L::mouse_x));
  push_word(c, get(c, L::mouse_y));
  put(c, L::mouse_x, get(c, L::view_pointer_x));
  put(c, L::mouse_y, get(c, L::view_pointer_y));
  GUEST_CALL(c, L::draw_current_object_mark, return_point(self, 2));
  put(c, L::mouse_y, pop_word(c));
  put(c, L::mouse_x, pop_word(c));
  recomp::guest_return(c);
}

namespace {

// A key step: the list trigger restarted, one selection cycle stepped
// (an empty list selects nothing; the step goes on either way), the panel
// closed and the key logged.
template <class L>
void selection_key_step(CpuState& c, recomp::Routine self, recomp::Routine cycle) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::start_periodic_trigger, return_point(self, 1));
  GUEST_CALL(c, cycle, return_point(self, 2));
  GUEST_CALL(c, L::close_info_panel, return_point(self, 3));
  if constexpr (!L::is_dos) put(c, L::info_panel_pending, u8{0});
  GUEST_CALL(c, L::log_event_code126, return_point(self, 4));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void select_next_engaged_group_step(CpuState& c) {
  selection_key_step<L>(c, L::select_next_engaged_group_step, L::select_next_engaged_group);
}

template <class L>
void select_next_mode_a_step(CpuState& c) {
  selection_key_step<L>(c, L::select_next_mode_a_step, L::select_next_mode_a_object);
}

template <class L>
void select_next_mode_b_step(CpuState& c) {
  selection_key_step<L>(c, L::select_next_mode_b_step, L::select_next_mode_b_object);
}

template <class L>
void select_next_mode_c_step(CpuState& c) {
  selection_key_step<L>(c, L::select_next_mode_c_step, L::select_next_mode_c_object);
}

void save_event_log_file(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::save_event_log_file;
  recomp::function_entry(c, self);
  recomp::set_al(c, (recomp::al(c) & 0x0F) | 0x30);
  for (const u32 position : slot_digit_positions) wr8(c, L::event_log_file_name + position, recomp::al(c));
  c.eax = L::event_log_file_name;
  c.ebx = L::event_log_image;
  // The count from the write pointer, kept between one entry and the whole
  // image (a pointer outside the image would ask for less or far more).
  const i32 count = static_cast<i32>(get(c, L::event_log_pointer) - (L::event_log_image - event_log_entry_size));
  c.ecx = count < static_cast<i32>(event_log_entry_size)   ? event_log_entry_size
          : count > static_cast<i32>(event_log_image_size) ? event_log_image_size
                                                           : static_cast<u32>(count);
  c.edx = 0;
  GUEST_CALL(c, L::write_whole_file_dos, return_point(self, 1));
  recomp::guest_return(c);
}

namespace {

// Moves the level number `step` positions along the stepping order; the
// position wraps in eight bits.
void step_level(CpuState& c, recomp::Routine self, int step) {
  using L = Win;
  recomp::function_entry(c, self);
  const u8 position = rd8(c, L::level_position_table + get(c, L::current_level_number));
  put(c, L::current_level_number, rd8(c, L::level_order_table + static_cast<u8>(position + step)));
  recomp::guest_return(c);
}

}  // namespace

void select_next_level(CpuState& c) { step_level(c, Win::select_next_level, 1); }
void select_previous_level(CpuState& c) { step_level(c, Win::select_previous_level, -1); }

KOLV_FOR_BOTH_RELEASES(jump_to_side_focus_or_reselect)
KOLV_FOR_BOTH_RELEASES(jump_on_third_button)
KOLV_FOR_BOTH_RELEASES(select_group_leader_of_selected)
KOLV_FOR_BOTH_RELEASES(clear_flag_unless_on_structure)
KOLV_FOR_BOTH_RELEASES(run_with_view_pointer)
KOLV_FOR_BOTH_RELEASES(select_next_engaged_group_step)
KOLV_FOR_BOTH_RELEASES(select_next_mode_a_step)
KOLV_FOR_BOTH_RELEASES(select_next_mode_b_step)
KOLV_FOR_BOTH_RELEASES(select_next_mode_c_step)

}  // namespace kolv
