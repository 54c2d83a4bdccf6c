// The information panel's step in the frame. The panel closes when its
// countdown runs out, when it stays off the screen too long or when its
// structure's region changes hands; otherwise every element is drawn in a
// fixed order.
#include "object_types/frame_step.h"

#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Keeps the information panel open or closes it, and draws it at its place on the screen.
// update_info_panel takes the structure from panel_subject, where 0 means closed, and passes the
// delay, countdown, off-screen and ownership tests before it draws. The off-screen test judges the
// position stored earlier, since the new one is computed only after the tests. Answers come back
// in the carry flag, and the element routines take the corner in EAX and EBX and the structure in
// EBP.
constexpr i32 panel_width = 112, panel_height = 80;
constexpr i8 most_frames_off_screen = 16;

bool capacity_class(u8 type_class) {
  return type_class == 2 || type_class == 4 || type_class == 5 || type_class == 6;
}

// The panel's elements, each drawn at the corner in EAX, EBX.
template <class L>
[[nodiscard]] bool draw_panel(CpuState& c, recomp::Routine self) {
  // The corner and the structure are kept around this handler because the elements drawn after it
  // still need them. False tells the caller to stop without a guest return.
  const auto player_type_routine = [&](u32 site) {
    const u32 eax = c.eax, ebx = c.ebx, ebp = c.ebp;
    GUEST_CALL_OR(c, L::call_player_type_handler, return_point(self, site), false);
    c.eax = eax, c.ebx = ebx, c.ebp = ebp;
    return true;
  };
  const recomp::Routine first[] = {L::draw_panel_frame,       L::draw_panel_title,       L::draw_panel_production_icon,
                                   L::draw_panel_production_time, L::draw_panel_level_gauge, L::draw_panel_type_section};
  const recomp::Routine second[] = {L::draw_panel_buttons, L::draw_panel_progress_bar, L::draw_panel_type_name,
                                    L::draw_panel_value_pips, L::fill_small_table_with_16};
  // The sites run from 10 to 22: one handler call, six elements, the handler again, then five
  // more. update_info_panel uses 1 to 9, 30 and 31 under the same routine, so longer lists must
  // end below 30.
  u32 site = 10;
  if (!player_type_routine(site++)) return false;
  // No register is restored between these calls, so each routine must leave EAX, EBX and EBP fit
  // for the next.
  for (const recomp::Routine r : first) GUEST_CALL_OR(c, r, return_point(self, site++), false);
  if (!player_type_routine(site++)) return false;
  for (const recomp::Routine r : second) GUEST_CALL_OR(c, r, return_point(self, site++), false);
  return true;
}

}  // namespace

// Origin minus camera plus the distance dragged: origin 500, camera 450 and a drag from 10 to 30
// give 70. A position left of or above the view wraps here and is read back as signed by
// check_panel_on_screen.
template <class L>
void compute_panel_screen_position(CpuState& c) {
  recomp::function_entry(c, L::compute_panel_screen_position);
  c.eax = get(c, L::panel_origin_x) - rd32(c, L::camera_x.address) + get(c, L::panel_drag_end_x) -
          get(c, L::panel_drag_start_x);
  c.ebx = get(c, L::panel_origin_y) - rd32(c, L::camera_y.address) + get(c, L::panel_drag_end_y) -
          get(c, L::panel_drag_start_y);
  put(c, L::panel_screen_x, c.eax);
  put(c, L::panel_screen_y, c.ebx);
  recomp::guest_return(c);
}

template <class L>
void check_panel_on_screen(CpuState& c) {
  recomp::function_entry(c, L::check_panel_on_screen);
  const i32 x = static_cast<i32>(get(c, L::panel_screen_x)), y = static_cast<i32>(get(c, L::panel_screen_y));
  const i32 width = static_cast<i32>(rd32(c, L::view_width.address));
  const i32 height = static_cast<i32>(rd32(c, L::view_height.address));
  // Cleared first so that a plain return tells update_info_panel to go on; finish_info_panel sets
  // it when the panel closes.
  c.cf = false;
  if (-panel_width < x && x < width && -panel_height < y && y < height) {
    put(c, L::panel_off_screen_count, 0);
    return recomp::guest_return(c);
  }
  // One step with any part in view resets the count, so it takes 17 steps off the screen in a row
  // to exceed 16 and close the panel.
  const u8 count = get(c, L::panel_off_screen_count) + 1;
  put(c, L::panel_off_screen_count, count);
  if (static_cast<i8>(count) > most_frames_off_screen)
    return recomp::enter_guest_function(c, L::finish_info_panel.address);  // it returns to the step
  recomp::guest_return(c);
}

template <class L>
void return_carry_clear(CpuState& c) {
  recomp::function_entry(c, L::return_carry_clear);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void update_info_panel(CpuState& c) {
  constexpr recomp::Routine self = L::update_info_panel;
  recomp::function_entry(c, self);
  const u32 subject = get(c, L::panel_subject);
  if (subject == 0) return recomp::guest_return(c);
  if (const u8 delay = get(c, L::panel_open_delay); delay != 0) {
    put(c, L::panel_open_delay, delay - 1);
    return recomp::guest_return(c);
  }
  if (const u32 countdown = get(c, L::panel_close_countdown); countdown != 0) {
    put(c, L::panel_close_countdown, countdown - 1);
    // The value before the decrement is tested: a countdown of 4 leaves three more steps and
    // closes on the fourth. 0 means that no countdown runs.
    if (countdown == 1) {
      put(c, L::panel_subject, 0);
      GUEST_CALL(c, L::log_event_code126, return_point(self, 1));
      if constexpr (!L::is_dos) {
        if (get(c, L::structure_cycling_flag) != 0) GUEST_CALL(c, L::select_next_own_structure, return_point(self, 2));
      }
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::check_panel_on_screen, return_point(self, 3));
  if (c.cf) return recomp::guest_return(c);
  c.ebp = subject;
  const u8 owner = rd8(c, rd32(c, subject + StructureRecord::region) + Region::owner);
  bool owned;
  if constexpr (L::is_dos) {
    owned = owner == get(c, L::local_player_side);
  } else {
    // With the flag set, sides 0 to 3 all pass; the signed comparison also admits owner bytes from
    // 128 up.
    owned = get(c, L::panel_any_side_flag) != 0 ? static_cast<i8>(owner) <= 3 : owner == get(c, L::local_player_side);
  }
  if (!owned) {
    // Closed here without finish_info_panel, so the kept production type is not ordered for a
    // structure that has changed sides.
    put(c, L::panel_subject, 0);
    if constexpr (!L::is_dos) put(c, L::structure_cycling_flag, 0);
    GUEST_CALL(c, L::log_event_code126, return_point(self, 4));
    return recomp::guest_return(c);
  }
  const u8 structure_type = rd8(c, subject + StructureRecord::type_index);
  put(c, L::panel_structure_type_copy, structure_type);
  put(c, L::panel_value_copy, rd32(c, subject + StructureRecord::value));
  // For other structure types the panel stays open undrawn, and the highlights below do not count
  // down.
  if (structure_type != 1 && structure_type != 2 && structure_type != 4) return recomp::guest_return(c);
  GUEST_CALL(c, L::compute_panel_screen_position, return_point(self, 5));
  c.ebp = subject;
  if (!draw_panel<L>(c, self)) return;
  // The warning marks: the side's limit, or the region's capacity.
  if (rd8(c, subject + StructureRecord::producing) == no_type) {
    // capacity_class later tests AL as the limit check leaves it; the region is asked only if the
    // side's limit has not already brought the mark.
    recomp::set_al(c, get(c, L::panel_type_class));
    GUEST_CALL(c, L::check_side_unit_limit, return_point(self, 6));
    if (c.cf) {
      GUEST_CALL(c, L::draw_panel_blocked_mark, return_point(self, 7));
    } else if (capacity_class(recomp::al(c))) {
      GUEST_CALL(c, L::check_region_capacity, return_point(self, 8));
      if (c.cf) GUEST_CALL(c, L::draw_panel_blocked_mark, return_point(self, 9));
    }
  }
  GUEST_CALL(c, L::check_side_unit_limit, return_point(self, 30));
  if (c.cf) GUEST_CALL(c, L::draw_panel_limit_icon, return_point(self, 31));
  // Counting down after the drawing lets a highlight of 3 last for three draws, and 0 stays 0.
  for (const recomp::Global<u8> highlight :
       {L::up_arrow_highlight, L::down_arrow_highlight, L::main_button_highlight, L::second_button_highlight}) {
    const i8 left = static_cast<i8>(get(c, highlight) - 1);
    put(c, highlight, left < 0 ? 0 : left);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_info_panel)
KOLV_FOR_BOTH_RELEASES(compute_panel_screen_position)
KOLV_FOR_BOTH_RELEASES(check_panel_on_screen)
KOLV_FOR_BOTH_RELEASES(return_carry_clear)

}  // namespace kolv
