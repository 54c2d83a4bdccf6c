// The map pointer handler: its entries, its gates, the selection box and
// panels, the object under the pointer, structure clicks and the start of a
// selection box. The orders for the current object, the placement of a
// chosen type and the message bar are its further steps, in files of their
// own.
#include "core_services/map_input.h"

#include "core_services/drag_box.h"
#include "core_services/map_input_steps.h"
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace map_input {
namespace {

using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

constexpr u8 event_log_playback = 2;
constexpr u8 no_link_order = 255;
constexpr u32 structure_click_time = 500;
constexpr u8 leaving_state = 18;
constexpr u8 follows_linked_object = 0x20;  // flags98
// This bit bars more than selection: in pointer mode 5 it also keeps the current object's order
// from being cancelled.
constexpr u8 refuses_selection = 0x40;      // flags103
constexpr u8 no_panel_follow = 255;
// Structure types that a click doesn't take.
constexpr u8 wall_type = 8, plain_type = 0, object_type = 2;

// Whether the map input is locked outside a linked game.
template <class L>
bool locked_alone(CpuState& c) {
  return get(c, L::link_play_active) == 0 && get(c, L::map_input_lock) != 0;
}

}  // namespace

// DOS asks for the pointer's position afresh, while Windows goes through the kept-position
// routine, in line with the position windows_entry stored. A false result means the guest call
// didn't come back here, and the caller must stop at once without touching the registers it
// pushed.
template <class L>
bool load_view_position(Frame& f, Site site) {
  if constexpr (L::is_dos) return recomp::call_guest(f.c, L::pointer_view_position, at<L>(site));
  return recomp::call_guest(f.c, L::kept_pointer_view_position, at<L>(site));
}

template <class L>
bool load_map_position(Frame& f, Site site) {
  if constexpr (L::is_dos) return recomp::call_guest(f.c, L::pointer_world_position, at<L>(site));
  return recomp::call_guest(f.c, L::kept_pointer_map_position, at<L>(site));
}

namespace {

// The Windows main entry keeps the frame's positions first.
template <class L>
Step windows_entry(Frame& f) {
  CpuState& c = f.c;
  // The lock is tested here and again by lock_test, so a lock set during the two position calls
  // still stops the click.
  if (locked_alone<L>(c)) return Step::done;
  MAP_INPUT_CALL(f, pointer_view_position, entry_view_position);
  put(c, L::pointer_view_x, recomp::ax(c));
  put(c, L::pointer_view_y, recomp::bx(c));
  MAP_INPUT_CALL(f, pointer_world_position, entry_map_position);
  put(c, L::pointer_map_x, recomp::ax(c));
  put(c, L::pointer_map_y, recomp::bx(c));
  return Step::lock_test;
}

template <class L>
Step windows_gates(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::box_release_block)) return Step::done;
  // Either block also clears drag_clear_flag, which the plain stops above and below leave as it
  // is.
  if (get(c, L::map_click_block_a) || get(c, L::map_click_block_b)) {
    put(c, L::drag_clear_flag, 0);
    return Step::done;
  }
  if (get(c, L::map_input_hold)) return Step::done;
  MAP_INPUT_CALL(f, is_shift_down, shift_test);
  // Stored once for this pass; windows_structure_select reads it later instead of asking for the
  // key again.
  put(c, L::shift_held, c.eax != 0);
  if (get(c, L::map_input_pair_dword) && get(c, L::map_input_pair_byte)) {
    put(c, L::drag_clear_flag, 0);
    return Step::done;
  }
  // Bit 2 ends a selection box. The drag flags are cleared before finish_drag_box_selection runs,
  // so that call already finds no active drag. Without a box only the pending press is dropped,
  // and the click goes on to the common gates.
  if (get(c, L::map_buttons) & 4) {
    if (get(c, L::drag_active)) {
      put(c, L::drag_active, 0);
      put(c, L::drag_press_pending, 0);
      put(c, L::view_drag_aux_flag, 0);
      put(c, L::view_drag_flag, 0);
      MAP_INPUT_CALL(f, finish_drag_box_selection, finish_box);
      return Step::done;
    }
    put(c, L::drag_press_pending, 0);
  }
  return Step::gates;
}

template <class L>
Step gates(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::event_log_state) == event_log_playback) return Step::done;
  // In a linked game the click waits while link_hold is set or an order is pending; 255 in
  // link_order_pending means that none is.
  if (get(c, L::link_play_active) && (get(c, L::link_hold) || get(c, L::link_order_pending) != no_link_order))
    return Step::done;
  // Unlike locked_alone, this test holds in a linked game too.
  if (get(c, L::map_input_lock)) return Step::done;
  for (u32 mark = 0; mark < 4; ++mark) wr8(c, L::frame_marks + mark, 1);
  // Cleared on each pass that gets here, so the timer is nonzero afterwards only if a step sets it
  // again, as empty_ground does for a structure. This happens before the test of mouse button bit
  // 1, so a pass that stops there has cleared it as well.
  put(c, L::structure_click_timer, 0);
  if (get(c, L::mouse_buttons) & 2) return Step::done;
  if constexpr (L::is_dos) {
    // DOS fixes the position here, since it has no entry step. The map position is the view
    // position plus the camera: x = 100 with the camera at 300 gives 400. Outside the view the raw
    // mouse position is used in the same sum.
    const bool in_view = get(c, L::pointer_in_view) != 0;
    const u16 x = in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x);
    const u16 y = in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y);
    put(c, L::handled_pointer_x, x);
    put(c, L::handled_pointer_y, y);
    put(c, L::pointer_view_x, x);
    put(c, L::pointer_view_y, y);
    put(c, L::pointer_map_x, x + get(c, L::camera_x));
    put(c, L::pointer_map_y, y + get(c, L::camera_y));
  }
  put(c, L::map_pointer_flag, 0);
  // Each side has one byte here, and bit 7 means that no type is chosen. A value of 5 goes to
  // placement; 255 goes on to the box and the panels.
  if (!(rd8(c, L::placement_type + get(c, L::local_player_side)) & 0x80)) return Step::placement;
  return Step::box_and_panels;
}

// A hot spot of the panel under the pointer: the view scrolls to its
// structure, and the panel follows it (DOS) or takes its step (Windows).
template <class L>
Step hotspot_hit(Frame& f, u32 structure) {
  CpuState& c = f.c;
  if constexpr (L::is_dos) {
    MAP_INPUT_CALL(f, start_scroll_to_point, hotspot_scroll);
    put(c, L::event_jump_timer, 0);
    // The view has already begun to scroll by now; a value of 255 in this field only keeps the
    // panel from following the structure.
    if (rd8(c, structure + StructureRecord::waiting) == no_panel_follow) return Step::done;
    panel_follows<L>(c, structure);
    c.ebp = structure;
    MAP_INPUT_CALL(f, log_structure_selection, hotspot_log);
    c.ebp = structure;
    MAP_INPUT_CALL(f, select_info_panel_subject, hotspot_panel);
    lift_scroll_target<L>(c);
  } else {
    // The structure comes in as an argument and is put back into EBP before the calls that need
    // it, because the calls in between may change that register.
    MAP_INPUT_CALL(f, deselect_current_object, hotspot_deselect);
    c.ebp = structure;
    MAP_INPUT_CALL(f, start_scroll_to_point, hotspot_scroll);
    put(c, L::event_jump_timer, 0);
    c.ebp = structure;
    MAP_INPUT_CALL(f, info_panel_structure_step_windows, hotspot_panel_step);
    MAP_INPUT_CALL(f, centre_pointer_in_view, hotspot_centre_pointer);
  }
  return Step::done;
}

template <class L>
Step box_and_panels(Frame& f) {
  CpuState& c = f.c;
  // The order of these tests decides who gets the click: an open selection box comes first, then
  // the panel pointer mode, the message bar on Windows, hot spots, screen messages and the info
  // panel. Objects and structures on the map are looked at only when none of these took it.
  if (get(c, L::drag_active)) {
    MAP_INPUT_CALL(f, update_drag_box_end, box_end);
    return Step::done;
  }
  if (get(c, L::panel_pointer_mode)) {
    MAP_INPUT_CALL(f, handle_panel_pointer_mode, panel_pointer);
    return Step::done;
  }
  if constexpr (!L::is_dos) {
    MAP_INPUT_CALL(f, message_bar_click_windows, message_bar_windows);
    // Carry clear means that the bar took the click, the reverse of the screen message test below.
    if (!c.cf) return Step::done;
  }
  push_all_registers(c);
  MAP_INPUT_CALL(f, find_panel_hotspot_at_pointer, hotspot_search);
  if (c.cf) {
    const Step next = hotspot_hit<L>(f, c.ebp);
    // After an unwound call the guest stack is no longer this routine's to pop, so the pushed
    // registers are left alone.
    if (next == Step::unwound) return next;
    pop_all_registers(c);
    return next;
  }
  pop_all_registers(c);
  {
    push_all_registers(c);
    GUEST_GO_ON_OR(load_view_position<L>(f, Site::message_view_position), Step::unwound);
    MAP_INPUT_CALL(f, handle_screen_message_click, screen_message);
    const bool taken = c.cf;
    pop_all_registers(c);
    if (taken) return Step::done;
  }
  if (get(c, L::followed_structure)) {
    MAP_INPUT_CALL(f, check_info_panel_click, info_panel_check);
    if (c.cf) return Step::done;
  }
  const u8 mode = pointer_mode_byte<L>(c);
  // On Windows the markers are searched only with a current object; DOS searches them whenever the
  // mode is 2.
  if (mode == 2 && (L::is_dos || get(c, L::current_object_id) != 0)) {
    push_all_registers(c);
    GUEST_GO_ON_OR(load_map_position<L>(f, Site::marker_map_position), Step::unwound);
    MAP_INPUT_CALL(f, find_region_marker_near_point, region_marker);
    const bool hit = c.cf;
    pop_all_registers(c);
    if (hit) return Step::pointer_image;
  }
  // Mode 5 cancels the current object's order. An object that refuses selection or isn't present
  // on the map is left alone, and the click goes on as an ordinary one.
  if (mode == 5) {
    MAP_INPUT_CALL(f, current_object_record, cancel_record);
    const u32 object = c.ebp;
    if (!(rd8(c, object + ObjectRecord::flags103) & refuses_selection) &&
        (rd8(c, object + ObjectRecord::side_flags) & present_on_map)) {
      MAP_INPUT_CALL(f, cancel_object_order, cancel_order);
      // AX carries the argument 0xFFFF to set_group_sprite, so the whole of EAX is saved and put
      // back around the call.
      const u32 eax = c.eax;
      recomp::set_ax(c, 0xFFFF);
      MAP_INPUT_CALL(f, set_group_sprite, cancel_sprite);
      c.eax = eax;
      return Step::done;
    }
  }
  // Windows tries structures before objects, and mode 6 ends the click here; DOS goes straight to
  // the object search.
  if constexpr (!L::is_dos) {
    if (mode == 6) return Step::done;
    return windows_structure_select(f);
  }
  return Step::object_search;
}

}  // namespace

// The structure under the pointer becomes the panel's subject and the view
// scrolls to it (the Windows copy's structure select, also taken by its
// ground test of the orders).
Step take_structure_windows(Frame& f, u32 structure) {
  using L = Win;
  CpuState& c = f.c;
  MAP_INPUT_CALL(f, deselect_current_object, take_structure_deselect);
  // EBP is loaded again before each call that takes the structure, since the call before it may
  // have changed the register.
  c.ebp = structure;
  MAP_INPUT_CALL(f, start_scroll_to_point, take_structure_scroll);
  panel_follows<L>(c, structure);
  c.ebp = structure;
  MAP_INPUT_CALL(f, log_structure_selection, take_structure_log);
  put(c, L::structure_select_byte, 0);
  c.ebp = structure;
  MAP_INPUT_CALL(f, select_info_panel_subject, take_structure_panel);
  lift_scroll_target<L>(c);
  return Step::done;
}

// The Windows copy's structure search under a left click without Shift; a
// structure found is left in `found_record`.
bool find_structure_for_object_windows(Frame& f, bool& hit) {
  using L = Win;
  // The result says whether the guest calls came back; `hit` holds the answer of the search and is
  // set only when they did. The test for the button and Shift is the caller's. The structure
  // survives the register restore because it is read from found_record, not from EBP.
  CpuState& c = f.c;
  put(c, L::structure_probe_flag, 0);
  push_all_registers(c);
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::structure_map_position), false);
  GUEST_CALL_OR(c, L::find_structure_at_point_for_object, at<L>(Site::structure_search), false);
  hit = c.cf;
  pop_all_registers(c);
  put(c, L::structure_probe_flag, 0);
  return true;
}

Step windows_structure_select(Frame& f) {
  using L = Win;
  CpuState& c = f.c;
  if (!(get(c, L::map_buttons) & 1) || get(c, L::shift_held)) return Step::object_search;
  bool hit = false;
  GUEST_GO_ON_OR(find_structure_for_object_windows(f, hit), Step::unwound);
  if (!hit) return Step::object_search;
  const u32 structure = get(c, L::found_record);
  const u8 type = rd8(c, structure + StructureRecord::type_index);
  // Only an own structure counts, and types 8 and 0 are passed over even then.
  bool taken = structure_owner(c, structure) == get(c, L::local_player_side) && type != wall_type && type != plain_type;
  if (taken && type == object_type) {
    // A type-2 structure only when no object lies at the point.
    put(c, L::object_probe_flag, 1);
    GUEST_GO_ON_OR(load_map_position<L>(f, Site::structure_object_position), Step::unwound);
    MAP_INPUT_CALL(f, find_object_at_point_in_view, structure_object_search);
    put(c, L::object_probe_flag, 0);
    // Carry set means that the search found no object. With an own object standing on an own
    // type-2 structure carry is clear, so the structure is not taken and object_search gets the
    // click.
    taken = c.cf;
  }
  if (taken) return take_structure_windows(f, structure);
  if ((type == wall_type || type == plain_type || type == object_type) && pointer_mode_byte<L>(c) == 6)
    return Step::done;
  return Step::object_search;
}

namespace {

// The object under the pointer: an own object (or its group's leader) is
// selected; another is a target for the current object.
template <class L>
Step object_search(Frame& f) {
  CpuState& c = f.c;
  // Windows has already offered the click to its message bar in box_and_panels, so it goes on to
  // the ground; DOS has its message bar step still to come.
  constexpr Step passed_over = L::is_dos ? Step::message_bar : Step::empty_ground;
  if constexpr (!L::is_dos) put(c, L::object_probe_flag, 1);
  MAP_INPUT_CALL(f, find_object_under_pointer, object_under_pointer);
  if constexpr (!L::is_dos) put(c, L::object_probe_flag, 0);
  // Carry set means nothing was found at the view position, so a second search tries the map
  // position. Whichever search succeeds leaves the record in EBP and the number for the id in CX.
  if (c.cf) {
    GUEST_GO_ON_OR(load_map_position<L>(f, Site::object_map_position), Step::unwound);
    if constexpr (!L::is_dos) put(c, L::object_probe_flag, 1);
    MAP_INPUT_CALL(f, find_object_at_point_in_view, object_at_point);
    if constexpr (!L::is_dos) put(c, L::object_probe_flag, 0);
    if (c.cf) return passed_over;
  }
  // For example, CX = 200 gives id 41. The id stays in CX, where a group_leader_id call may
  // replace it before it is passed to select_object.
  recomp::set_cx(c, 241u - recomp::cx(c));  // the object's id
  const u32 object = f.found = c.ebp;
  if (rd8(c, object + ObjectRecord::not_selectable) || (rd8(c, object + ObjectRecord::flags103) & refuses_selection))
    return passed_over;
  // With this set, the busy and side tests below are skipped, so an object of another side is
  // selected instead of becoming a target.
  const bool any_side_free = get(c, L::select_any_side) && get(c, L::current_object_id) == 0 &&
                             get(c, L::link_play_active) == 0;
  if (!any_side_free) {
    MAP_INPUT_CALL(f, is_object_busy, object_busy);
    // A busy object becomes a target whichever side it belongs to, because this test comes before
    // the side test.
    if (c.cf) return Step::target;
    const u8 side = rd8(c, object + ObjectRecord::side_flags) & side_mask;
    if (side != get(c, L::local_player_side)) {
      if constexpr (!L::is_dos) {
        // The table has a row of four bytes for each side: local side 1 and object side 2 read
        // byte 6. In a linked game an entry equal to the object's side keeps it from becoming a
        // target, and the click is treated as one on the ground.
        const u8 ally = rd8(c, L::alliance_table + 4u * get(c, L::local_player_side) + side);
        if (get(c, L::link_play_active) && ally == side) return Step::empty_ground;
      }
      return Step::target;
    }
  }
  c.ebp = object;
  // The field is a byte offset from the start of the object table, not an index, so it is added
  // without scaling.
  const u32 linked = L::object_table + rd16(c, object + ObjectRecord::linked_object_offset);
  // When the linked object is present on the map the leader is asked for at once, and the test for
  // state 18 is passed by. Otherwise an object in that state can't be selected, and the leader is
  // looked up only if group_link is nonzero.
  if ((rd8(c, object + ObjectRecord::flags98) & follows_linked_object) &&
      (rd8(c, linked + ObjectRecord::side_flags) & present_on_map)) {
    MAP_INPUT_CALL(f, group_leader_id, object_linked_leader);
  } else {
    if (rd8(c, object + ObjectRecord::state) == leaving_state) return passed_over;
    if (rd8(c, object + ObjectRecord::group_link)) MAP_INPUT_CALL(f, group_leader_id, object_leader);
  }
  // Stored before select_object runs, and read back after it for the comparison with event_group.
  put(c, L::selection_group, L::group_table + rd8(c, object + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
  recomp::set_ax(c, recomp::cx(c));
  if constexpr (!L::is_dos) put(c, L::select_object_flag, 1);
  MAP_INPUT_CALL(f, select_object, object_select);
  if constexpr (!L::is_dos) put(c, L::select_object_flag, 0);
  if (get(c, L::selection_group) == get(c, L::event_group)) {
    put(c, L::event_jump_timer, 0);
    put(c, L::event_group, 0);
  }
  return Step::done;
}

// A click on an own structure lets the panel follow it; elsewhere the
// pointer starts a selection box.
template <class L>
Step empty_ground(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::current_object_id)) return Step::current_object;
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::click_map_position), Step::unwound);
  const bool link = get(c, L::link_play_active) != 0;
  // The player count is compared as a signed word, so a negative count fails like 0 or 1. Failing
  // this test skips only the structure search; the selection box below has its own test of the
  // lock.
  const bool test = link ? static_cast<i16>(get(c, L::players_remaining)) >= 2 : get(c, L::map_input_lock) == 0;
  if (test) {
    MAP_INPUT_CALL(f, find_structure_at_point_for_object, click_structure);
    if (c.cf) {
      const u32 structure = get(c, L::found_record);
      const u8 type = rd8(c, structure + StructureRecord::type_index);
      const bool own = structure_owner(c, structure) == get(c, L::local_player_side);
      bool taken;
      if constexpr (L::is_dos) {
        // The two releases differ here. DOS starts the timer only for type 8, whoever owns it, and
        // takes any own structure. Windows passes over types 8 and 0, starts the timer for the
        // rest, and takes another side's structure if the waiver is set. An own type-8 structure
        // is thus taken on DOS, while on Windows the click goes on to the selection box.
        if (type == wall_type) put(c, L::structure_click_timer, structure_click_time);
        taken = own;
      } else {
        taken = type != wall_type && type != plain_type;
        if (taken) {
          put(c, L::structure_click_timer, structure_click_time);
          taken = own || get(c, L::structure_owner_waiver) != 0;
        }
      }
      if (taken) {
        panel_follows<L>(c, structure);
        c.ebp = structure;
        MAP_INPUT_CALL(f, log_structure_selection, click_log);
        if constexpr (!L::is_dos) put(c, L::structure_select_byte, 0);
        c.ebp = structure;
        MAP_INPUT_CALL(f, start_scroll_to_point, click_scroll);
        lift_scroll_target<L>(c);
        c.ebp = structure;
        MAP_INPUT_CALL(f, select_info_panel_subject, click_panel);
        return Step::done;
      }
    }
  }
  // A new selection box with both corners at the pointer.
  if (get(c, L::map_input_lock)) return Step::done;
  u32 x, y;
  if constexpr (L::is_dos) {
    const bool in_view = get(c, L::pointer_in_view) != 0;
    x = in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x);
    y = in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y);
  } else {
    if (get(c, L::map_buttons) & 4) return Step::done;
    put(c, L::press_event_bits, get(c, L::press_event_bits) & ~1u);
    x = get(c, L::pointer_view_x);
    y = get(c, L::pointer_view_y);
  }
  // While this flag stays set, later passes that reach box_and_panels only move the end of the box
  // and do nothing else.
  put(c, L::drag_active, 1);
  put(c, L::drag_clear_flag, 0);
  set_drag_rect<L>(c, x, y);
  return Step::done;
}

}  // namespace

template <class L>
Step run_step(Frame& f, Step step) {
  // Each step does its part and names the next one, so this switch is the one place where the
  // order of steps meets the code. Steps without a case of their own belong to the order code and
  // go to run_order_step.
  switch (step) {
    case Step::windows_entry:
      if constexpr (!L::is_dos) return windows_entry<L>(f);
      break;
    case Step::lock_test:
      if constexpr (!L::is_dos) return locked_alone<L>(f.c) ? Step::done : windows_gates<L>(f);
      break;
    case Step::gates:
      return gates<L>(f);
    case Step::placement:
      return place_chosen_type<L>(f);
    case Step::box_and_panels:
      return box_and_panels<L>(f);
    case Step::object_search:
      return object_search<L>(f);
    case Step::message_bar:
      if constexpr (L::is_dos) return dos_message_bar(f);
      break;
    case Step::empty_ground:
      return empty_ground<L>(f);
    case Step::done:
    case Step::unwound:
      return step;
    default:
      return run_order_step<L>(f, step);
  }
  return Step::done;  // a step of the other release's copy: not reached
}

template <class L>
void run(CpuState& c, Step first) {
  Frame f{c};
  Step step = first;
  while (step != Step::done && step != Step::unwound) step = run_step<L>(f, step);
  // An unwound walk must not return for the guest: control has already left this routine, and a
  // second return would take a wrong address from the stack.
  if (step == Step::done) recomp::guest_return(c);
}

// The step files call these templates but see only their declarations, so both releases are
// instantiated here.
template void run<Dos>(CpuState&, Step);
template void run<Win>(CpuState&, Step);
template bool load_view_position<Dos>(Frame&, Site);
template bool load_view_position<Win>(Frame&, Site);
template bool load_map_position<Dos>(Frame&, Site);
template bool load_map_position<Win>(Frame&, Site);

}  // namespace map_input

template <class L>
void handle_map_input(CpuState& c) {
  recomp::function_entry(c, L::handle_map_input);
  // DOS has no entry or lock step and starts at the common gates.
  map_input::run<L>(c, L::is_dos ? map_input::Step::gates : map_input::Step::windows_entry);
}

// The Windows frame step that runs the handler with two option words in
// force as the flags that let a selection start following and a message-bar
// selection move the view; the flags are put back afterwards.
void run_map_input_with_options(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::run_map_input_with_options);
  if (get(c, L::link_play_active) == 0 && get(c, L::map_input_lock) != 0) return recomp::guest_return(c);
  // Both flags travel in one pushed EAX, the tracking flag in AL and the view flag in AH. They
  // wait on the guest stack during the call, so the handler may change any register.
  recomp::set_al(c, get(c, L::keep_tracking_flag));
  recomp::set_ah(c, get(c, L::keep_view_flag));
  recomp::push32(c, c.eax);
  // The option has the opposite sense of the flag: option 1 gives flag 0, and option 0 gives flag
  // 1.
  put(c, L::keep_tracking_flag, get(c, L::select_follow_option) ^ 1);
  put(c, L::keep_view_flag, get(c, L::event_scroll_option) ^ 1);
  GUEST_CALL(c, L::handle_map_input, recomp::return_point(L::run_map_input_with_options, 1));
  c.eax = recomp::pop32(c);
  put(c, L::keep_tracking_flag, recomp::al(c));
  put(c, L::keep_view_flag, recomp::ah(c));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(handle_map_input)

}  // namespace kolv
