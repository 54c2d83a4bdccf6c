// Drag scrolling: while the right button is held in the map view, the
// pointer is parked at (160, 100), each frame's movement away from there
// moves a camera target, and the camera glides a quarter of the way to the
// target. When the button is let go the pointer returns to where the drag
// began. The DOS release does it in one routine per frame; the Windows
// release splits it into a decision and its start, step and end.
#include "core_services/drag_scroll.h"

#include <cstdlib>
#include <utility>

#include "core_services/mouse.h"
#include "core_services/object_record.h"
#include "core_services/view_scroll.h"

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

namespace {

constexpr u16 anchor_x = 160, anchor_y = 100;
constexpr u16 no_pointer = static_cast<u16>(-1000);
constexpr u32 end_of_list = 0xFFFFFFFFu;

// The helpers below make guest calls at the call sites `site` on of `self`
// and tell whether the caller goes on (as GUEST_CALL does).

// The part of a drag step that both releases share: the pointer's movement
// from the anchor, scaled by the speed setting, moves the target through
// the camera clamp; the camera then glides towards the target.
template <class L>
[[nodiscard]] bool step_towards_pointer(CpuState& c, recomp::Routine self, u32 site) {
  i16 dx = static_cast<i16>(get(c, L::mouse_x) - get(c, L::drag_anchor_x));
  i16 dy = static_cast<i16>(get(c, L::mouse_y) - get(c, L::drag_anchor_y));
  put(c, L::mouse_x, get(c, L::drag_anchor_x));
  put(c, L::mouse_y, get(c, L::drag_anchor_y));
  // Speed 0: x 1; 1: x 2; any other: x 4.
  const u8 speed = get(c, L::drag_scroll_speed);
  const int factor = speed == 0 ? 1 : speed == 1 ? 2 : 4;
  dx = static_cast<i16>(dx * factor);
  dy = static_cast<i16>(dy * factor);
  const u16 old_x = get(c, L::camera_x), old_y = get(c, L::camera_y);
  recomp::set_ax(c, static_cast<u16>(dx));
  recomp::set_bx(c, static_cast<u16>(dy));
  recomp::set_cx(c, get(c, L::drag_camera_target_x));
  recomp::set_dx(c, get(c, L::drag_camera_target_y));
  GUEST_CALL_OR(c, L::set_camera_clamped, return_point(self, site), false);
  put(c, L::drag_camera_target_x, get(c, L::camera_x));
  put(c, L::drag_camera_target_y, get(c, L::camera_y));

  const bool fine = get(c, L::fine_scroll_flag) != 0;
  const int minimum = fine ? 1 : 4;
  const u16 mask = fine ? 0xFFFF : 0xFFFC;
  const auto glide = [&](u16 old, u16 target) -> u16 {
    const i16 d = static_cast<i16>(target - old);
    if (d == 0) return target;
    int step = d >> 2;
    if (d > 0 && step < minimum) step = minimum;
    if (d < 0 && step > -minimum) step = -minimum;
    return static_cast<u16>((old + step) & mask);
  };
  put(c, L::camera_x, glide(old_x, get(c, L::drag_camera_target_x)));
  put(c, L::camera_y, glide(old_y, get(c, L::drag_camera_target_y)));

  // The driver gets the anchor as the pointer's new position.
  c.eax = 4;
  recomp::set_cx(c, get(c, L::drag_anchor_x) * 8);
  recomp::set_dx(c, get(c, L::drag_anchor_y) * 8);
  if (get(c, L::high_resolution_flag) == 2) {
    recomp::set_cx(c, recomp::cx(c) >> 1);
    recomp::set_dx(c, recomp::dx(c) >> 1);
  }
  GUEST_CALL_OR(c, mouse_driver<L>(), return_point(self, site + 1), false);
  put(c, L::scroll_target_x, 0xFFFF);
  return true;
}

// Parks the pointer for a new drag, keeping where it was.
template <class L>
[[nodiscard]] bool begin_drag(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::pointer_in_view, 1);
  GUEST_CALL_OR(c, L::clear_tracked_object, return_point(self, site), false);
  put(c, L::drag_aux_flag, 0);
  put(c, L::view_pointer_x, get(c, L::mouse_x));
  put(c, L::drag_anchor_x, anchor_x);
  put(c, L::drag_camera_target_x, get(c, L::camera_x));
  put(c, L::view_pointer_y, get(c, L::mouse_y));
  put(c, L::drag_anchor_y, anchor_y);
  put(c, L::drag_camera_target_y, get(c, L::camera_y));
  recomp::set_ax(c, anchor_x);
  recomp::set_bx(c, anchor_y);
  return recomp::call_guest(c, L::set_mouse_position, return_point(self, site + 1));
}

// Puts the pointer back where the drag began.
template <class L>
[[nodiscard]] bool end_drag(CpuState& c, recomp::Routine self, u32 site) {
  recomp::set_ax(c, get(c, L::view_pointer_x));
  recomp::set_bx(c, get(c, L::view_pointer_y));
  GUEST_CALL_OR(c, L::set_mouse_position, return_point(self, site), false);
  put(c, L::view_pointer_x, no_pointer);
  put(c, L::pointer_in_view, 0);
  return true;
}

// The map view area in which a drag may start: its right and bottom edges
// for the display mode and the width of the view.
template <class L>
std::pair<int, int> drag_area_edges(CpuState& c) {
  const bool full = get(c, L::full_view_flag) != 0;
  if (get(c, L::high_resolution_flag) != 0) {
    const i16 height = static_cast<i16>(get(c, L::screen_height));
    return {full ? 640 : 544, full ? height : height - 32};
  }
  return {full ? 320 : 272, full ? 200 : 184};
}

}  // namespace

void update_drag_scroll(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::update_drag_scroll);
  const recomp::Routine self = L::update_drag_scroll;
  if (get(c, L::drag_active) != 0 || get(c, L::panel_pointer_mode) != 0) return guest_return(c);
  if (dos_shift_held(c)) return guest_return(c);
  if (get(c, L::link_play_active) != 0) {
    if (static_cast<i16>(get(c, L::players_remaining)) < 2) return guest_return(c);
  } else if (get(c, L::map_input_lock) != 0) {
    return guest_return(c);
  }

  bool end = recomp::rd32(c, L::active_hotspot_table) == end_of_list || !(get(c, L::mouse_buttons) & 2);
  if (!end && get(c, L::pointer_in_view) != 0) {
    for (u32 k = 0; k < 4; ++k) recomp::wr8(c, L::frame_marks + k, 1);
    if (!step_towards_pointer<L>(c, self, 1)) return;
    return guest_return(c);
  }
  if (!end) {
    GUEST_CALL(c, L::pointer_view_position, return_point(self, 3));
    // The edges count as inside (signed compares).
    const i16 x = static_cast<i16>(recomp::ax(c)), y = static_cast<i16>(recomp::bx(c));
    const auto [max_x, max_y] = drag_area_edges<L>(c);
    if (x <= max_x && y <= static_cast<i16>(max_y)) {
      if (get(c, L::view_follow_flag) != 0) {
        put(c, L::scroll_target_x, get(c, L::view_follow_x));
        put(c, L::scroll_target_y, get(c, L::view_follow_y));
        return guest_return(c);
      }
      if (!begin_drag<L>(c, self, 4)) return;
      return guest_return(c);
    }
  }
  if (get(c, L::pointer_in_view) != 0 && !end_drag<L>(c, self, 6)) return;
  if (get(c, L::view_follow_flag) != 0) {
    put(c, L::view_follow_flag, 0);
    put(c, L::scroll_target_x, 0xFFFF);
  }
  guest_return(c);
}

void follow_object_point(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::follow_object_point);
  GUEST_CALL(c, L::current_object_record, return_point(L::follow_object_point, 1));
  const u8 routine = recomp::rd8(c, c.ebp + ObjectRecord::follow_point_routine);
  if (routine & 0x80) return guest_return(c);
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::follow_point_routines + 4 * routine),
                      return_point(L::follow_object_point, 2));
  if (c.cf) return guest_return(c);
  put(c, L::view_follow_x, recomp::ax(c) - 136);
  put(c, L::view_follow_y, recomp::bx(c) - 84);
  put(c, L::scroll_start_x, get(c, L::camera_x));
  put(c, L::scroll_start_y, get(c, L::camera_y));
  put(c, L::view_follow_flag, 1);
  guest_return(c);
}

// The Windows release.
namespace {
using W = Win;
}  // namespace

void handle_pointer_scrolling(CpuState& c) {
  recomp::function_entry(c, W::handle_pointer_scrolling);
  const auto at = [](u32 site) { return return_point(W::handle_pointer_scrolling, site); };
  if (get(c, W::link_game_active) == 0 && get(c, W::side_event_value) != 0) return guest_return(c);
  enum { scroll, start, end } action;
  if (get(c, W::pointer_options) & 4) {
    const u8 command = get(c, W::drag_command);
    if (command & 1)
      action = scroll;
    else if (command & 2)
      action = start;
    else if (command & 4)
      action = end;
    else
      return guest_return(c);
  } else {
    if (get(c, W::drag_active) != 0 || get(c, W::panel_pointer_mode) != 0) return guest_return(c);
    GUEST_CALL(c, W::pointer_in_view_rect, at(1));
    if (c.cf) return guest_return(c);
    recomp::push_all_registers(c);
    GUEST_CALL(c, W::is_shift_down, at(2));
    const bool shift = c.eax != 0;
    recomp::pop_all_registers(c);
    if (shift) return guest_return(c);
    if (get(c, W::link_game_active) != 0) {
      if (static_cast<i16>(get(c, W::players_remaining)) < 2) return guest_return(c);
    } else if (get(c, W::side_event_value) != 0) {
      return guest_return(c);
    }
    if (recomp::rd32(c, W::active_hotspot_table) == end_of_list || !(get(c, W::mouse_buttons) & 2))
      action = end;
    else
      action = get(c, W::drag_scroll_active) == 0 ? start : scroll;
  }
  if (action == scroll) {
    GUEST_CALL(c, W::drag_scroll_step, at(3));
    if ((get(c, W::pointer_options) & 4) && get(c, W::hotspot_hit_marker) == 0 && get(c, W::drag_moved_marker) == 0) {
      const int moved_y = std::abs(static_cast<i16>(get(c, W::right_press_camera_y) - get(c, W::camera_y)));
      const int moved_x = std::abs(static_cast<i16>(get(c, W::right_press_camera_x) - get(c, W::camera_x)));
      if (moved_y >= 5 || moved_x >= 5) put(c, W::drag_moved_marker, 1);
    }
    return guest_return(c);
  }
  if (action == start) {
    GUEST_CALL(c, W::start_drag_scroll, at(4));
    if (!c.cf) return guest_return(c);
  }
  GUEST_CALL(c, W::end_drag_scroll, at(5));
  guest_return(c);
}

void pointer_in_view_rect(CpuState& c) {
  recomp::function_entry(c, W::pointer_in_view_rect);
  GUEST_CALL(c, W::pointer_view_position, return_point(W::pointer_in_view_rect, 1));
  const u32 rect = get(c, W::high_resolution_flag) != 0 ? W::view_rect_high : W::view_rect_low;
  const auto field = [&](u32 k) { return static_cast<i16>(recomp::rd16(c, rect + 2 * k)); };
  const i16 x = static_cast<i16>(recomp::ax(c)), y = static_cast<i16>(recomp::bx(c));
  c.cf = field(0) <= x && x <= field(2) && field(1) <= y && y <= field(3);
  guest_return(c);
}

void start_drag_scroll(CpuState& c) {
  recomp::function_entry(c, W::start_drag_scroll);
  GUEST_CALL(c, W::pointer_view_position, return_point(W::start_drag_scroll, 1));
  // The edges count as outside (x compared unsigned, y signed).
  const u16 x = recomp::ax(c);
  const i16 y = static_cast<i16>(recomp::bx(c));
  const auto [limit_x, limit_y] = drag_area_edges<W>(c);
  if (!(x < limit_x && y < static_cast<i16>(limit_y))) {
    c.cf = 1;
    return guest_return(c);
  }
  if (get(c, W::scroll_to_point_active) != 0) {
    put(c, W::scroll_target_x, get(c, W::saved_scroll_target));
    put(c, W::scroll_target_y, get(c, W::view_follow_y));
    c.cf = 0;
    return guest_return(c);
  }
  if (!begin_drag<W>(c, W::start_drag_scroll, 2)) return;
  c.cf = 0;
  guest_return(c);
}

void drag_scroll_step(CpuState& c) {
  recomp::function_entry(c, W::drag_scroll_step);
  c.eax = 0xFFFFFFFFu;
  GUEST_CALL(c, W::set_mode_flag_bytes, return_point(W::drag_scroll_step, 1));
  if (!step_towards_pointer<W>(c, W::drag_scroll_step, 2)) return;
  guest_return(c);
}

void end_drag_scroll(CpuState& c) {
  recomp::function_entry(c, W::end_drag_scroll);
  const auto clear_view_drag = [&c] {
    if (get(c, W::pointer_options) & 4) {
      put(c, W::view_drag_aux_flag, 0);
      put(c, W::view_drag_flag, 0);
    }
  };
  clear_view_drag();
  if (get(c, W::drag_scroll_active) != 0 && !end_drag<W>(c, W::end_drag_scroll, 1)) return;
  if (get(c, W::scroll_to_point_active) != 0) {
    clear_view_drag();
    put(c, W::scroll_to_point_active, 0);
    put(c, W::scroll_target_x, 0xFFFF);
  }
  guest_return(c);
}

}  // namespace kolv
