// Two further pieces of the map pointer handler: the DOS release's message-
// bar step, which jumps to the last event recorded for the player, and the
// Windows release's minimap entry, which either orders the current object to
// the clicked map point through the handler's body or moves the view there.
#include "core_services/map_input.h"
#include "core_services/map_input_steps.h"
#include "core_services/view_jumps.h"
#include "core_services/view_scroll.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace map_input {

using recomp::rd8;

Step dos_message_bar(Frame& f) {
  using L = Dos;
  CpuState& c = f.c;
  if (rd8(c, L::side_event_state + get(c, L::local_player_side)) == 0) return Step::empty_ground;
  if (dos_shift_held(c)) return Step::empty_ground;
  if (get(c, L::event_jump_timer) == 0) return Step::empty_ground;
  MAP_INPUT_CALL(f, pointer_view_position, bar_view_position);
  if (!on_message_bar<L>(c, recomp::ax(c), recomp::bx(c))) return Step::empty_ground;
  if (get(c, L::current_object_id)) MAP_INPUT_CALL(f, deselect_current_object, bar_deselect);
  if (get(c, L::event_target) == start_position_target) {
    MAP_INPUT_CALL(f, start_scroll_to_position, bar_start_position);
    put(c, L::event_jump_timer, 0);
    return Step::done;
  }
  c.edx = 0;
  const u32 group = get(c, L::event_group);
  if (group != 0 && static_cast<i8>(rd8(c, group + GroupRecord::member_count)) > 0) {
    c.eax = rd8(c, group + GroupRecord::first_member) + 1u;
    MAP_INPUT_CALL(f, select_object, bar_select);
    c.edx = 1;
  }
  const u32 structure = c.ebp = get(c, L::event_target);
  const u32 edx = c.edx;
  MAP_INPUT_CALL(f, start_scroll_to_point, bar_scroll);
  c.ebp = structure;
  c.edx = edx;
  put(c, L::event_jump_timer, 0);
  put(c, L::event_group, 0);
  if (c.edx == 1) return Step::done;
  if (rd8(c, structure + StructureRecord::waiting) == 255) return Step::done;
  panel_follows<L>(c, structure);
  MAP_INPUT_CALL(f, log_structure_selection, bar_log);
  c.ebp = structure;
  MAP_INPUT_CALL(f, select_info_panel_subject, bar_panel);
  lift_scroll_target<L>(c);
  return Step::done;
}

}  // namespace map_input

// The Windows minimap entry.
void handle_map_input_minimap(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::handle_map_input_minimap);
  const auto site = [](u32 n) { return recomp::return_point(L::handle_map_input_minimap, n); };
  if (get(c, L::minimap_click_block) || get(c, L::map_input_lock)) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::is_shift_down, site(1));
  const bool shift = c.eax != 0;
  recomp::pop_all_registers(c);
  if (shift) return recomp::guest_return(c);
  for (u32 mark = 0; mark < 5; ++mark) recomp::wr8(c, L::frame_marks + mark, 1);
  if (get(c, L::minimap_click_gate) == 0 || get(c, L::drag_active) || get(c, L::panel_pointer_mode)) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  if ((get(c, L::map_buttons) & 2) && get(c, L::current_object_id)) {
    // Its carry isn't consulted: a point off the minimap is used as it is.
    GUEST_CALL(c, L::minimap_point_to_map, site(2));
    put(c, L::pointer_map_x, recomp::ax(c));
    put(c, L::pointer_map_y, recomp::bx(c));
    put(c, L::handled_pointer_x, recomp::ax(c));
    put(c, L::handled_pointer_y, recomp::bx(c));
    put(c, L::pointer_view_x, recomp::ax(c) + get(c, L::camera_x));
    put(c, L::pointer_view_y, recomp::bx(c) + get(c, L::camera_y));
    return map_input::run<L>(c, map_input::Step::lock_test);
  }
  GUEST_CALL(c, L::center_view_on_minimap_point, site(3));
  put(c, L::drag_clear_flag, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
