// The information panel's buttons: the main button releases a waiting unit
// or starts production, the second stops it or closes the panel; both become
// orders of the player. Closing the panel commits the production choice it
// was opened with.
#include "object_types/panel_buttons.h"

#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// Turns presses on the panel's two buttons into orders for the structure in panel_subject. Each
// press routine refuses while the panel is closing or the other button is lit, sets its own
// highlight and hands over to apply_panel_main_action or finish_info_panel, whose guest return
// also ends the press. The submit routines expect the structure's address in EBP and put their
// arguments in place before the shared helper sends the order. finish_info_panel can run the main
// action itself, so closing the panel may also release a unit or start production.
constexpr u8 release_order = 247;
constexpr u8 production_order = 255;
constexpr u8 highlight_frames = 3;
constexpr u32 close_soon = 4;
constexpr u32 close_after_order = 22;
constexpr u32 linked_extra = 10;
constexpr u32 type1_shorter = 18;
constexpr u32 production_cue = 4;
constexpr u32 stop_cue = 5;
constexpr u32 acknowledgement_mode = 4;
constexpr u8 release_delay = 2;
constexpr u8 placement_armed = 32;
constexpr u32 pointer_places_released_unit = 0x10;

// Fills the order's target and code and submits it, keeping every register.
template <class L>
void submit_structure_order(CpuState& c, recomp::Routine self, u8 code) {
  recomp::push_all_registers(c);
  put(c, L::order_code, code);
  // The order names the structure by its byte offset in the structure table, so EBP must point
  // into that table.
  put(c, L::order_object, c.ebp - L::structure_records);
  GUEST_CALL(c, L::submit_order, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void submit_structure_release_order(CpuState& c) {
  wr8(c, L::order_args_x.address, get(c, L::local_player_side));
  submit_structure_order<L>(c, L::submit_structure_release_order, release_order);
}

// Takes the type in AL, where no_type stops production. The side goes into the second argument
// here, but into the first for a release.
template <class L>
void submit_structure_production_order(CpuState& c) {
  wr8(c, L::order_args_x.address, recomp::al(c));
  wr8(c, L::order_args_y.address, get(c, L::local_player_side));
  submit_structure_order<L>(c, L::submit_structure_production_order, production_order);
}

// Acts on the structure's state: a waiting unit comes first, then running production, and only an
// idle structure gets a new order. It reads panel_subject itself, so the subject must still be
// set.
template <class L>
void apply_panel_main_action(CpuState& c) {
  constexpr recomp::Routine self = L::apply_panel_main_action;
  recomp::function_entry(c, self);
  const u32 s = get(c, L::panel_subject);
  c.ebp = s;
  if (rd8(c, s + StructureRecord::waiting) != no_type) {
    // A finished unit waits: release it and close the panel.
    if constexpr (L::is_dos) {
      GUEST_CALL(c, L::submit_structure_release_order, return_point(self, 1));
      put(c, L::panel_release_delay, release_delay);
    } else {
      put(c, L::structure_cycling_flag, 0);
      // The scroll may change registers, and release_structure_object needs the structure in EBP
      // afterwards.
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::start_scroll_to_point, return_point(self, 2));
      recomp::pop_all_registers(c);
      GUEST_CALL(c, L::release_structure_object, return_point(self, 3));
      GUEST_CALL(c, L::move_pointer_to_view_point, return_point(self, 4));
    }
    put(c, L::panel_subject, 0);
    GUEST_CALL(c, L::log_event_code126, return_point(self, 5));
    return recomp::guest_return(c);
  }
  if (rd8(c, s + StructureRecord::producing) != no_type) {
    // Production runs: the button only lets the panel close.
    if (get(c, L::panel_close_countdown) == 0) put(c, L::panel_close_countdown, close_soon);
    return recomp::guest_return(c);
  }
  recomp::set_al(c, get(c, L::panel_object_type));
  GUEST_CALL(c, L::check_region_capacity_for_type, return_point(self, 6));
  // Without room in the region nothing is ordered, and the panel stays open with no countdown.
  if (c.cf) return recomp::guest_return(c);
  // 22 steps, or 32 in linked play. A structure of type 1 has 18 taken off below, leaving 4 or 14,
  // and skips the acknowledgement.
  put(c, L::panel_close_countdown, close_after_order + (get(c, L::linked_game_flag) != 0 ? linked_extra : 0));
  recomp::set_al(c, get(c, L::panel_object_type));
  GUEST_CALL(c, L::submit_structure_production_order, return_point(self, 7));
  const u32 eax = c.eax;
  c.eax = production_cue;
  GUEST_CALL(c, L::start_player_sound_cue, return_point(self, 8));
  c.eax = eax;
  if (rd8(c, s + StructureRecord::type_index) == 1) {
    put(c, L::panel_close_countdown, get(c, L::panel_close_countdown) - type1_shorter);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::copy_panel_block_cleared, return_point(self, 9));
  GUEST_CALL(c, L::random_second_stream, return_point(self, 10));
  // The low two bits of the random number choose one of four 4-byte entries: 6 gives entry 2, at
  // offset 8.
  c.eax &= 3;
  c.ebx = rd32(c, L::panel_ack_entries + 4 * c.eax);
  c.eax = acknowledgement_mode;
  GUEST_CALL(c, L::select_graphic_set, return_point(self, 11));
  GUEST_CALL(c, L::copy_panel_block, return_point(self, 12));
  recomp::guest_return(c);
}

template <class L>
void press_panel_main_button(CpuState& c) {
  recomp::function_entry(c, L::press_panel_main_button);
  if (get(c, L::panel_close_countdown) != 0 || get(c, L::second_button_highlight) != 0)
    return recomp::guest_return(c);
  put(c, L::main_button_highlight, highlight_frames);
  // Called directly, not as a guest call: the action makes the guest return for this routine, so
  // nothing may follow it.
  apply_panel_main_action<L>(c);  // the action follows
}

void release_structure_object(CpuState& c) {
  constexpr recomp::Routine self = Win::release_structure_object;
  recomp::function_entry(c, self);
  // The alert is ended only if it announces a ready unit of this very structure; alerts about
  // others run on.
  if (get(c, Win::alert_kind) == Win::unit_ready_alert && get(c, Win::alert_subject) == c.ebp)
    put(c, Win::alert_countdown, 0);
  GUEST_CALL(c, Win::submit_structure_release_order, return_point(self, 1));
  if ((get(c, Win::pointer_mode_flags) & pointer_places_released_unit) != 0)
    put(c, Win::placement_mode_byte, placement_armed);
  put(c, Win::panel_release_delay, release_delay);
  recomp::guest_return(c);
}

template <class L>
void finish_info_panel(CpuState& c) {
  constexpr recomp::Routine self = L::finish_info_panel;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if constexpr (!L::is_dos) put(c, L::structure_cycling_flag, 0);
  // no_type means there is no choice to commit. Otherwise the kept type replaces the offered one,
  // so stepping through the list without ordering has no effect on what is built.
  const u8 kept = get(c, L::kept_subject_type);
  if (kept != no_type) {
    put(c, L::panel_object_type, kept);
    if (get(c, L::panel_waiting_flag) == 0) GUEST_CALL(c, L::apply_panel_main_action, return_point(self, 1));
  }
  // Cleared only now because the main action needs the subject, and its production paths leave it
  // set.
  put(c, L::panel_subject, 0);
  GUEST_CALL(c, L::log_event_code126, return_point(self, 2));
  recomp::pop_all_registers(c);
  // Set last, since the calls above can change the carry. update_info_panel takes it as the sign
  // to stop drawing.
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void press_panel_second_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_panel_second_button;
  recomp::function_entry(c, self);
  if (get(c, L::panel_close_countdown) != 0 || get(c, L::main_button_highlight) != 0)
    return recomp::guest_return(c);
  put(c, L::second_button_highlight, highlight_frames);
  c.ebp = get(c, L::panel_subject);
  if (rd8(c, c.ebp + StructureRecord::waiting) == no_type &&
      rd8(c, c.ebp + StructureRecord::producing) != no_type) {
    // Production runs and nothing waits: stop it; the panel stays open.
    const u32 eax = c.eax;
    c.eax = stop_cue;
    GUEST_CALL(c, L::start_player_sound_cue, return_point(self, 1));
    c.eax = eax;
    // Set after EAX is put back, which would otherwise overwrite it; no_type turns the production
    // order into a stop.
    recomp::set_al(c, no_type);
    GUEST_CALL(c, L::submit_structure_production_order, return_point(self, 2));
    return recomp::guest_return(c);
  }
  put(c, L::panel_close_countdown, close_soon);
  finish_info_panel<L>(c);  // the panel closes
}

// The carry tells the caller whether a panel was closed: clear if none was open, set by
// finish_info_panel otherwise.
template <class L>
void close_info_panel(CpuState& c) {
  recomp::function_entry(c, L::close_info_panel);
  if (get(c, L::panel_subject) == 0) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  finish_info_panel<L>(c);
}

KOLV_FOR_BOTH_RELEASES(press_panel_main_button)
KOLV_FOR_BOTH_RELEASES(apply_panel_main_action)
KOLV_FOR_BOTH_RELEASES(submit_structure_release_order)
KOLV_FOR_BOTH_RELEASES(submit_structure_production_order)
KOLV_FOR_BOTH_RELEASES(press_panel_second_button)
KOLV_FOR_BOTH_RELEASES(finish_info_panel)
KOLV_FOR_BOTH_RELEASES(close_info_panel)

}  // namespace kolv
