// Pointer orders, panel clicks and object tests.
#include "core_services/pointer_orders.h"

#include <algorithm>

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

constexpr u8 cancel_order = 13;
constexpr u8 object_point_order = 12;
constexpr u8 blocked = 254;
// The value of `ObjectRecord::structure_ptr` that holds no target.
constexpr u32 no_target_marker = 0x2084;
constexpr u8 busy_kind = 36;
// The action codes of a kind-36 object's blocking actions, in the order the
// game tests them.
constexpr u8 blocking_actions[] = {50, 47, 48, 58, 56, 57};
constexpr u8 double_click_action = 16;
constexpr u32 double_click_ticks = 3;
constexpr u32 info_panel_width = 112, info_panel_height = 78;

// The action code of an object: bits 0-6 of the byte its pointer +16
// addresses (an address of 0 or -1 reads the guest's own low or high bytes).
u8 action_code(CpuState& c, u32 record) { return rd8(c, rd32(c, record + ObjectRecord::action_pointer)) & 0x7F; }

}  // namespace

// Order 13 for the object at EBP, its image (and its group's) set back, the
// announcement made with +139 standing in for the mode; outside mode 2 the
// current object is dropped.
template <class L>
void cancel_object_order(CpuState& c) {
  recomp::function_entry(c, L::cancel_object_order);
  const u32 object = c.ebp;
  put(c, L::order_code, cancel_order);
  put(c, L::order_subject, object);
  const u32 eax = c.eax;
  recomp::set_ax(c, L::move_image);
  GUEST_CALL(c, L::set_group_sprite, return_point(L::cancel_object_order, 1));
  c.eax = eax;
  put(c, L::order_from_selection, 1);
  GUEST_CALL(c, L::submit_order, return_point(L::cancel_object_order, 2));
  put(c, L::order_from_selection, 0);
  const u8 mode = rd8(c, object + ObjectRecord::mode);
  recomp::set_al(c, mode);
  wr8(c, object + ObjectRecord::mode, rd8(c, object + ObjectRecord::announced_mode));
  c.ebp = object;
  GUEST_CALL(c, L::announce_table_event, return_point(L::cancel_object_order, 3));
  wr8(c, object + ObjectRecord::mode, mode);
  if (mode != 2) {
    GUEST_CALL(c, L::deselect_current_object, return_point(L::cancel_object_order, 4));
    put(c, L::last_selected_object_id, 0);
  }
  recomp::guest_return(c);
}

// Carry set: the click was the panel's (inside it: the panel's click;
// outside: the panel stops following its structure, whose carry is always
// set). The Windows copy first declines (carry clear) while the map buttons'
// bit 2 is set and no structure is followed. All general registers are kept
// on the inside path.
template <class L>
void check_info_panel_click(CpuState& c) {
  recomp::function_entry(c, L::check_info_panel_click);
  if constexpr (!L::is_dos) {
    if ((get(c, L::map_buttons) & 4) && get(c, L::followed_structure) == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  recomp::push_all_registers(c);
  c.esi = get(c, L::mouse_x);
  c.edi = get(c, L::mouse_y);
  if (get(c, L::pointer_in_view)) {
    recomp::set_si(c, get(c, L::view_pointer_x));
    recomp::set_di(c, get(c, L::view_pointer_y));
  }
  c.eax = get(c, L::info_panel_origin_x);
  c.ebx = get(c, L::info_panel_origin_y);
  c.ecx = c.eax + info_panel_width;
  c.edx = c.ebx + info_panel_height;
  GUEST_CALL(c, L::point_in_rectangle, return_point(L::check_info_panel_click, 1));
  if (c.cf) {
    GUEST_CALL(c, L::info_panel_click, return_point(L::check_info_panel_click, 2));
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::pop_all_registers(c);
  recomp::enter_guest_function(c, L::stop_following_structure.address);
}

// Carry set when the object at EBP is blocked (+150 = 254) or, being of kind
// 36 with a target, is in one of its blocking actions. All registers kept.
template <class L>
void is_object_busy(CpuState& c) {
  recomp::function_entry(c, L::is_object_busy);
  const u32 object = c.ebp;
  if (rd8(c, object + ObjectRecord::target_hold) == blocked) {
    c.cf = 1;
  } else if (rd32(c, object + ObjectRecord::structure_ptr) == no_target_marker ||
             rd8(c, object + ObjectRecord::kind) != busy_kind) {
    c.cf = 0;
  } else {
    const u8 action = action_code(c, object);
    c.cf = std::find(std::begin(blocking_actions), std::end(blocking_actions), action) != std::end(blocking_actions);
  }
  recomp::guest_return(c);
}

// AL = the class of the tile under the pointer for the object at EBP, ZF set
// when it is 0; `working_point` = the pointer's map position.
template <class L>
void pointer_tile_class(CpuState& c) {
  recomp::function_entry(c, L::pointer_tile_class);
  if constexpr (L::is_dos)
    GUEST_CALL(c, L::pointer_world_position, return_point(L::pointer_tile_class, 1));
  else
    GUEST_CALL(c, L::kept_pointer_map_position, return_point(L::pointer_tile_class, 1));
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  GUEST_CALL(c, L::tile_class_for_object, return_point(L::pointer_tile_class, 2));
  c.zf = recomp::al(c) == 0;
  recomp::guest_return(c);
}

// Order 12 for the object at EBP to the point at ESI, through the order
// routine's direct path. EAX and EBP are kept; BX is left at the point's y.
template <class L>
void submit_object_point_order(CpuState& c) {
  recomp::function_entry(c, L::submit_object_point_order);
  const u32 eax = c.eax, object = c.ebp;
  put(c, L::order_subject, object);
  recomp::set_ax(c, rd16(c, c.esi));
  recomp::set_bx(c, rd16(c, c.esi + 2));
  const u16 y = recomp::bx(c);
  wr16(c, L::order_args, recomp::ax(c));
  wr16(c, L::order_args + 2, y);
  wr16(c, L::order_args + 4, get(c, L::object_point_order_arg));
  put(c, L::order_code, object_point_order);
  put(c, L::order_from_selection, 1);
  put(c, L::order_direct_flag, 1);
  GUEST_CALL(c, L::submit_order, return_point(L::submit_object_point_order, 1));
  put(c, L::order_direct_flag, 0);
  wr8(c, object + ObjectRecord::flags152, rd8(c, object + ObjectRecord::flags152) | 8);
  put(c, L::order_from_selection, 0);
  c.eax = eax;
  c.ebp = object;
  recomp::set_bx(c, y);
  recomp::guest_return(c);
}

// Carry set when a double click of less than three ticks ago sends the
// current object (mode 2, action 16) to the clicked map point.
void order_current_object_on_double_click(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::order_current_object_on_double_click);
  const auto decline = [&] {
    c.cf = 0;
    recomp::guest_return(c);
  };
  if (get(c, L::current_tick) - get(c, L::click_time) >= double_click_ticks) return decline();
  if (get(c, L::current_object_id) == 0) return decline();
  GUEST_CALL(c, L::current_object_record, return_point(L::order_current_object_on_double_click, 1));
  if (rd8(c, c.ebp + ObjectRecord::mode) != 2) return decline();
  if (action_code(c, c.ebp) != double_click_action) return decline();
  put(c, L::click_time, 0);
  recomp::set_ax(c, get(c, L::click_x) + get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::click_y) + get(c, L::camera_y));
  GUEST_CALL(c, L::order_object_to_point, return_point(L::order_current_object_on_double_click, 2));
  GUEST_CALL(c, L::deselect_current_object, return_point(L::order_current_object_on_double_click, 3));
  c.cf = 1;
  recomp::guest_return(c);
}

void clear_carry_stub(CpuState& c) {
  recomp::function_entry(c, Dos::clear_carry_stub);
  c.cf = 0;
  c.zf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(cancel_object_order)
KOLV_FOR_BOTH_RELEASES(check_info_panel_click)
KOLV_FOR_BOTH_RELEASES(is_object_busy)
KOLV_FOR_BOTH_RELEASES(pointer_tile_class)
KOLV_FOR_BOTH_RELEASES(submit_object_point_order)

}  // namespace kolv
