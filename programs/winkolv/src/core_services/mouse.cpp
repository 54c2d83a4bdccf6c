// The pointer in game pixels. The mouse driver works in eighths of a game
// pixel (quarters while the display mode is 2); these routines convert
// between the two, keep the button state and its press latches, clamp the
// pointer while a selection box or the panel holds it, and detect double
// clicks.
#include "core_services/mouse.h"

#include <cstdlib>

namespace kolv {
namespace {

using recomp::cx;
using recomp::dx;
using recomp::guest_return;
using recomp::return_point;
using recomp::set_cx;
using recomp::set_dx;

constexpr u8 left_button = 1, right_button = 2, middle_button = 4;
// As a signed value this is far from the screen: a press at x = 10 is 1010 away, well past the 8 a
// double click allows.
constexpr u16 no_release = static_cast<u16>(-1000);

// CX, DX from driver units to game pixels; doubled first in display mode 2
// unless the pixel-unit set-up is in force.
template <class L>
void driver_units_to_pixels(CpuState& c, bool shift) {
  // Doubling turns quarters into eighths, so one shift by 3 serves both cases: 100 quarters become
  // 200, then 25 pixels.
  if (get(c, L::high_resolution_flag) == 2 && get(c, L::pixel_mouse_mode) == 0) {
    set_cx(c, cx(c) << 1);
    set_dx(c, dx(c) << 1);
  }
  // Without `shift`, CX and DX stay in eighths; the event handler shifts them itself, and only for
  // a movement.
  if (shift) {
    set_cx(c, cx(c) >> 3);
    set_dx(c, dx(c) >> 3);
  }
}

// The buttons of a read or an event, and the latches of released buttons.
template <class L>
void store_buttons(CpuState& c) {
  // BL must hold the buttons on entry. A latch is cleared only when its button is up, so a held
  // button leaves its latch as it was.
  const u8 buttons = recomp::bl(c);
  put(c, L::mouse_buttons, buttons);
  if (!(buttons & left_button)) put(c, L::drag_clear_flag, 0);
  if (!(buttons & right_button)) put(c, L::right_press_latch, 0);
  if constexpr (L::is_dos)
    if (!(buttons & middle_button)) put(c, L::middle_press_latch, 0);
}

// The upper bounds of both clamps for the display mode.
template <class L>
void set_clamp_maxima(CpuState& c) {
  put(c, L::pointer_clamp_max_x, 270);
  put(c, L::pointer_clamp_max_y, 182);
  // The height bound passes through AX, so the clamps overwrite AX in these modes: a screen height
  // of 480 leaves 444 there.
  if (get(c, L::high_resolution_flag) != 0) {
    put(c, L::pointer_clamp_max_x, 540);
    recomp::set_ax(c, get(c, L::screen_height) - 36);
    put(c, L::pointer_clamp_max_y, recomp::ax(c));
  }
}

// The comparison is signed, so a coordinate of 65535 counts as -1 and goes to the lower bound, not
// the upper. The lower bound is applied last and wins if the two cross.
template <class L>
void clamp_cx_dx(CpuState& c, i16 min_x, i16 min_y) {
  const auto clamp = [](u16 v, i16 low, u16 high) -> u16 {
    if (static_cast<i16>(v) > static_cast<i16>(high)) v = high;
    if (static_cast<i16>(v) < low) v = static_cast<u16>(low);
    return v;
  };
  set_cx(c, clamp(cx(c), min_x, get(c, L::pointer_clamp_max_x)));
  set_dx(c, clamp(dx(c), min_y, get(c, L::pointer_clamp_max_y)));
}

}  // namespace

// Takes game pixels in AX and BX and stores them before converting for the driver's set-position
// call, function 4: x = 100 is sent as 800, or as 400 in display mode 2.
template <class L>
void set_mouse_position(CpuState& c) {
  recomp::function_entry(c, L::set_mouse_position);
  if (get(c, L::mouse_enabled) == 0) return guest_return(c);
  put(c, L::mouse_x, recomp::ax(c));
  put(c, L::mouse_y, recomp::bx(c));
  set_cx(c, recomp::ax(c) << 3);
  set_dx(c, recomp::bx(c) << 3);
  c.eax = 4;
  if (get(c, L::high_resolution_flag) == 2) {
    set_cx(c, cx(c) >> 1);
    set_dx(c, dx(c) >> 1);
  }
  GUEST_CALL(c, mouse_driver<L>(), return_point(L::set_mouse_position, 1));
  guest_return(c);
}

template <class L>
void read_mouse_state(CpuState& c) {
  recomp::function_entry(c, L::read_mouse_state);
  c.eax = 3;
  GUEST_CALL(c, mouse_driver<L>(), return_point(L::read_mouse_state, 1));
  if (!L::is_dos && get(c, L::high_resolution_flag) == 2 && get(c, L::pixel_mouse_mode) != 0) {
    // The pixel-unit set-up gives the position unconverted.
  } else {
    driver_units_to_pixels<L>(c, true);
  }
  put(c, L::mouse_x, cx(c));
  put(c, L::mouse_y, dx(c));
  // This must come between the two stores: it takes the press point from the new position and
  // finds releases by comparing BL with the old `mouse_buttons`, which `store_buttons` overwrites.
  if constexpr (!L::is_dos) GUEST_CALL(c, L::update_mouse_buttons, return_point(L::read_mouse_state, 2));
  store_buttons<L>(c);
  guest_return(c);
}

void update_mouse_buttons(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::update_mouse_buttons);
  if (!(get(c, L::pointer_options) & 4)) return guest_return(c);
  const u8 before = get(c, L::mouse_buttons);
  const u8 now = recomp::bl(c);
  put(c, L::previous_mouse_buttons, before);
  if (!(now & left_button) && (before & left_button))
    put(c, L::button_release_events, get(c, L::button_release_events) | left_button);
  // The pending flag limits this to once per press: while the button is held, later reads leave
  // the recorded pointer and camera positions alone. The release below clears it.
  if ((now & right_button) && get(c, L::right_drag_pending) == 0) {
    put(c, L::right_drag_pending, 1);
    put(c, L::right_press_x, get(c, L::mouse_x));
    put(c, L::right_press_y, get(c, L::mouse_y));
    put(c, L::right_press_camera_x, get(c, L::camera_x));
    put(c, L::right_press_camera_y, get(c, L::camera_y));
  }
  if (!(now & right_button) && (before & right_button)) {
    put(c, L::button_release_events, get(c, L::button_release_events) | right_button);
    put(c, L::right_drag_pending, 0);
  }
  guest_return(c);
}

void handle_mouse_event(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::handle_mouse_event);
  const auto at = [](u32 site) { return return_point(L::handle_mouse_event, site); };
  recomp::set_ax(c, get(c, L::mouse_event_mask));
  recomp::set_bx(c, get(c, L::mouse_event_buttons));
  set_cx(c, get(c, L::mouse_event_x));
  set_dx(c, get(c, L::mouse_event_y));
  driver_units_to_pixels<L>(c, false);
  if (recomp::al(c) & 1) {  // the pointer moved
    // The clamps work in pixels, so the shift comes first, and the clamped values are the ones
    // stored.
    set_cx(c, cx(c) >> 3);
    set_dx(c, dx(c) >> 3);
    if (get(c, L::pixel_mouse_mode) == 0) {
      GUEST_CALL(c, L::clamp_pointer_for_drag, at(1));
      GUEST_CALL(c, L::clamp_pointer_for_panel, at(2));
    }
    put(c, L::mouse_x, cx(c));
    put(c, L::mouse_y, dx(c));
  }
  store_buttons<L>(c);
  // Runs after the position is stored, because an accepted double click copies `mouse_x` and
  // `mouse_y`.
  GUEST_CALL(c, L::detect_double_click, at(3));
  guest_return(c);
}

template <class L>
void clamp_pointer_for_drag(CpuState& c) {
  recomp::function_entry(c, L::clamp_pointer_for_drag);
  if (get(c, L::drag_active) == 0) return guest_return(c);
  set_clamp_maxima<L>(c);
  clamp_cx_dx<L>(c, 2, 2);
  guest_return(c);
}

template <class L>
void clamp_pointer_for_panel(CpuState& c) {
  recomp::function_entry(c, L::clamp_pointer_for_panel);
  if (get(c, L::panel_pointer_mode) == 0 || get(c, L::followed_structure) == 0) return guest_return(c);
  // Unlike the drag clamp, this one keeps its lower bounds in fields; both clamps share the fields
  // of the upper bounds.
  put(c, L::pointer_clamp_min_x, 2);
  put(c, L::pointer_clamp_min_y, 2);
  set_clamp_maxima<L>(c);
  clamp_cx_dx<L>(c, static_cast<i16>(get(c, L::pointer_clamp_min_x)), static_cast<i16>(get(c, L::pointer_clamp_min_y)));
  guest_return(c);
}

// Acts on changes of the left button between calls, with `click_buttons` holding its last state. A
// release records CX and DX and restarts the timer; the next press is measured against both.
template <class L>
void detect_double_click(CpuState& c) {
  recomp::function_entry(c, L::detect_double_click);
  const u8 buttons = recomp::bl(c);
  const bool was_down = get(c, L::click_buttons) & left_button;
  if (!(buttons & left_button)) {
    if (was_down) {
      put(c, L::release_x, cx(c));
      put(c, L::release_y, dx(c));
      put(c, L::click_timer, 0);
      put(c, L::click_buttons, buttons);
    }
    return guest_return(c);
  }
  if (was_down) return guest_return(c);
  const int distance_x = std::abs(static_cast<i16>(cx(c) - get(c, L::release_x)));
  const int distance_y = std::abs(static_cast<i16>(dx(c) - get(c, L::release_y)));
  // The limits are inclusive: a timer of 20 and a distance of 8 still pass.
  if (get(c, L::click_timer) <= 20 && distance_x <= 8 && distance_y <= 8) {
    put(c, L::click_x, get(c, L::mouse_x));
    put(c, L::click_y, get(c, L::mouse_y));
    put(c, L::click_time, get(c, L::current_tick));
  }
  // A press that completed a double click is recorded like any other, so its release can start
  // another pair: a third quick click nearby counts again.
  put(c, L::click_buttons, left_button);
  put(c, L::release_x, no_release);
  put(c, L::release_y, no_release);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_mouse_position)
KOLV_FOR_BOTH_RELEASES(read_mouse_state)
KOLV_FOR_BOTH_RELEASES(clamp_pointer_for_drag)
KOLV_FOR_BOTH_RELEASES(clamp_pointer_for_panel)
KOLV_FOR_BOTH_RELEASES(detect_double_click)

}  // namespace kolv
