// The steps of the map pointer handler, shared by the files that hold them:
// each step returns the step that follows, and the handler runs them until
// it returns for this frame or a call returned elsewhere on the guest stack.
#pragma once

#include "layout/layout.h"

namespace kolv::map_input {

enum class Step {
  windows_entry,     // the Windows main entry's positions
  lock_test,         // the lock test where the Windows minimap entry joins
  gates,             // the gates and the frame's positions
  placement,         // placing the side's chosen object type
  box_and_panels,    // the selection box, panels, hot spots and pointer modes
  object_search,     // the object under the pointer and its selection
  message_bar,       // the DOS release's message-bar step
  empty_ground,      // a current object's orders, a structure click or a new box
  current_object,    // the orders for the current object, by its kind and mode
  ground_test,
  queued_structure,
  tile_class,
  flagged_area,
  target,            // the pointer over an object that isn't selected
  mode_1_or_2,
  own_structure,
  pointer_image,
  kind_38,
  point_order,
  kind_36,
  release_target,
  enter_structure,
  go_to_area,
  done,     // return from the handler
  unwound,  // a call came back elsewhere: return at once
};

// The handler's call sites; a call returns to the handler's entry plus its
// number.
enum Site : u32 {
  entry_view_position = 1,
  entry_map_position,
  shift_test,
  finish_box,
  box_end,
  panel_pointer,
  message_bar_windows,
  hotspot_search,
  hotspot_deselect,
  hotspot_scroll,
  hotspot_log,
  hotspot_panel,
  hotspot_panel_step,
  hotspot_centre_pointer,
  message_view_position,
  screen_message,
  info_panel_check,
  marker_map_position,
  region_marker,
  cancel_record,
  cancel_order,
  cancel_sprite,
  structure_map_position,
  structure_search,
  structure_object_position,
  structure_object_search,
  take_structure_deselect,
  take_structure_scroll,
  take_structure_log,
  take_structure_panel,
  object_under_pointer,
  object_map_position,
  object_at_point,
  object_busy,
  object_leader,
  object_linked_leader,
  object_select,
  bar_view_position,
  bar_deselect,
  bar_start_position,
  bar_select,
  bar_scroll,
  bar_log,
  bar_panel,
  click_map_position,
  click_structure,
  click_log,
  click_scroll,
  click_panel,
  box_view_position,
  order_record,
  ground_zone,
  ground_structure_test,
  ground_map_position,
  ground_structure,
  ground_ally_zone,
  queued_map_position,
  queued_structure_search,
  tile_class_test,
  tile_map_position,
  tile_structure,
  area_map_position,
  area_search,
  area_order,
  target_record,
  target_order,
  mode_record,
  mode_order,
  own_structure_move,
  own_structure_sprite,
  image_map_position,
  image_type_zero,
  image_move,
  image_sprite,
  kind_38_map_position,
  kind_38_structure,
  kind_38_move,
  kind_38_sprite,
  kind_38_item,
  kind_38_item_near,
  point_order_call,
  kind_36_busy,
  kind_36_map_position,
  kind_36_structure,
  kind_36_area_position,
  kind_36_area,
  kind_36_own_area,
  enter_structure_send,
  go_to_area_send,
  placement_order,
};

// What the steps hand on to each other besides the guest state.
struct Frame {
  CpuState& c;
  u32 object = 0;         // the current object's record, once loaded
  u32 found = 0;          // the object found under the pointer
  u32 structure = 0;      // the structure an order goes to
  u32 area = 0;           // the map area an order goes to
};

// The return address of a call site of the handler.
template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::handle_map_input, site);
}

// A call from a step: a call that comes back elsewhere ends the handler.
#define MAP_INPUT_CALL(f, callee, site) GUEST_CALL_OR((f).c, L::callee, at<L>(Site::site), Step::unwound)

// The low byte of `pointer_mode`, which the steps compare.
template <class L>
u8 pointer_mode_byte(CpuState& c) {
  return static_cast<u8>(get(c, L::pointer_mode));
}

// The information panel follows a structure.
template <class L>
void panel_follows(CpuState& c, u32 structure) {
  put(c, L::followed_structure, structure);
  recomp::wr8(c, L::info_panel_flags, 0);
  recomp::wr8(c, L::info_panel_flags + 1, 0);
}

// A jump to a structure the panel follows puts the structure 64 pixels
// further right and 32 lower in the view.
template <class L>
void lift_scroll_target(CpuState& c) {
  put(c, L::scroll_target_x, get(c, L::scroll_target_x) - 64u);
  put(c, L::scroll_target_y, get(c, L::scroll_target_y) - 32u);
}

// AX, BX = the frame's view or map position: the DOS copy asks the position
// routines, the Windows copy the routines that read the words it kept.
template <class L> bool load_view_position(Frame& f, Site site);
template <class L> bool load_map_position(Frame& f, Site site);

// The Windows copy's structure select, and its taking of a structure that
// the ground test of the orders shares.
Step windows_structure_select(Frame& f);
Step take_structure_windows(Frame& f, u32 structure);
// The Windows copy's structure search at the pointer; false when a call came
// back elsewhere.
bool find_structure_for_object_windows(Frame& f, bool& hit);

// The steps, by file.
template <class L> Step run_step(Frame& f, Step step);
template <class L> Step run_order_step(Frame& f, Step step);  // map_orders.cpp
template <class L> Step place_chosen_type(Frame& f);          // map_placement.cpp
Step dos_message_bar(Frame& f);                               // message_bar.cpp

// Runs the handler from `first` to its end, and makes its return.
template <class L> void run(CpuState& c, Step first);

}  // namespace kolv::map_input
