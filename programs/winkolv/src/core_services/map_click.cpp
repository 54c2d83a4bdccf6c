// The Windows release's map click routines.
#include "core_services/map_click.h"

#include "core_services/object_record.h"
#include "core_services/view_jumps.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;

constexpr u8 wall_type = 8, plain_type = 0;

u32 site(u32 n) { return return_point(L::handle_map_click_windows, n); }

// Whether the click goes to the map pointer handler: not on a panel hot
// spot, the message bar, an own structure or an own object, the view jumps
// to the side instead, and the handler runs only when there was a current
// object. Sets `run_handler`; false when a call came back elsewhere.
bool choose_handler(CpuState& c, bool& run_handler) {
  run_handler = true;
  if (get(c, L::panel_pointer_mode) || get(c, L::followed_structure)) return true;
  if (get(c, L::current_object_id) == 0) {
    {
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::find_panel_hotspot_at_pointer, site(3), false);
      const bool hotspot = c.cf;
      recomp::pop_all_registers(c);
      if (hotspot) return true;
    }
    if (get(c, L::event_jump_timer)) {
      GUEST_CALL_OR(c, L::pointer_view_position, site(4), false);
      if (on_message_bar<L>(c, recomp::ax(c), recomp::bx(c))) return true;
    }
    GUEST_CALL_OR(c, L::pointer_world_position, site(5), false);
    put(c, L::structure_probe_flag, 1);
    GUEST_CALL_OR(c, L::find_structure_3d_windows, site(6), false);
    put(c, L::structure_probe_flag, 0);
    if (c.cf) {
      c.ebp = get(c, L::found_record);
      const u8 type = rd8(c, c.ebp + StructureRecord::type_index);
      if (type != wall_type && type != plain_type && structure_owner(c, c.ebp) == get(c, L::local_player_side))
        return true;
    }
    put(c, L::object_probe_flag, 1);
    GUEST_CALL_OR(c, L::pointer_world_position, site(7), false);
    GUEST_CALL_OR(c, L::find_object_at_view_point_if_visible, site(8), false);
    put(c, L::object_probe_flag, 0);
    if (!c.cf && (rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask) == get(c, L::local_player_side)) return true;
  }
  // The side's view jump; it deselects a current object, or selects the
  // last selected one again.
  const u16 current = get(c, L::current_object_id);
  recomp::set_ax(c, current);
  const u32 eax = c.eax;
  GUEST_CALL_OR(c, L::scroll_view_to_side, site(9), false);
  c.eax = eax;
  run_handler = recomp::ax(c) != 0;
  return true;
}

}  // namespace

// A click on the map while the map buttons hold bit 2: a click on the
// minimap moves the view there; one that ends a drag of the view ends it;
// otherwise the map pointer handler runs with the alternative option words
// in force. All general registers are kept except on the minimap path.
void handle_map_click_windows(CpuState& c) {
  recomp::function_entry(c, L::handle_map_click_windows);
  if (!(get(c, L::map_buttons) & 4)) return recomp::guest_return(c);
  if (get(c, L::view_drag_flag) == 0 && get(c, L::press_moved_view_flag) == 0) {
    GUEST_CALL(c, L::minimap_point_to_map, site(1));
    if (!c.cf) {
      GUEST_CALL(c, L::center_view_on_minimap_point, site(2));
      return recomp::guest_return(c);
    }
  }
  recomp::push_all_registers(c);
  const auto finish = [&] {
    put(c, L::view_drag_aux_flag, 0);
    put(c, L::press_moved_view_flag, 0);
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (get(c, L::map_input_lock) || get(c, L::press_moved_view_flag)) return finish();
  if (get(c, L::view_drag_flag)) {
    GUEST_CALL(c, L::end_view_drag_windows, site(10));
    put(c, L::view_follow_flag, 0);
    put(c, L::scroll_target_x, 0xFFFF);
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  bool run_handler = false;
  if (!choose_handler(c, run_handler)) return;
  if (run_handler) {
    const u8 tracking = get(c, L::keep_tracking_flag), view = get(c, L::keep_view_flag);
    put(c, L::keep_tracking_flag, get(c, L::alt_select_follow_option) ^ 1);
    put(c, L::keep_view_flag, get(c, L::alt_event_scroll_option) ^ 1);
    GUEST_CALL(c, L::handle_map_input, site(11));
    put(c, L::keep_tracking_flag, tracking);
    put(c, L::keep_view_flag, view);
  }
  finish();
}

void clear_pointer_press_flags(CpuState& c) {
  recomp::function_entry(c, L::clear_pointer_press_flags);
  put(c, L::view_drag_aux_flag, 0);
  put(c, L::view_drag_flag, 0);
  recomp::guest_return(c);
}

void set_map_mode_block(CpuState& c) {
  recomp::function_entry(c, L::set_map_mode_block);
  put(c, L::map_mode_block_flag, 1);
  recomp::guest_return(c);
}

// The map pointer mode while the right button is held: 1 with the pointer in
// the map view, 2 elsewhere, 0 while something else has the pointer. The
// block flag of this poll keeps the mode as it is. Registers kept.
void update_map_pointer_mode(CpuState& c) {
  recomp::function_entry(c, L::update_map_pointer_mode);
  if (get(c, L::map_mode_block_flag)) return recomp::guest_return(c);
  put(c, L::map_pointer_mode, 0);
  if (get(c, L::drag_active) || get(c, L::panel_pointer_mode)) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::is_shift_down, return_point(L::update_map_pointer_mode, 1));
  const bool shift = c.eax != 0;
  recomp::pop_all_registers(c);
  if (shift) return recomp::guest_return(c);
  if (get(c, L::link_play_active) ? static_cast<i16>(get(c, L::players_remaining)) < 2 : get(c, L::map_input_lock) != 0)
    return recomp::guest_return(c);
  put(c, L::map_pointer_mode, get(c, L::pointer_in_view) ? 1 : 2);
  recomp::guest_return(c);
}

}  // namespace kolv
