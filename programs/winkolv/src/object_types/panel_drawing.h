// What the panel's drawing routines share: an image drawn through the render
// driver's image slot, the blink phases of the frame, and the pointer point.
#pragma once

#include "display_driver/driver.h"
#include "layout/layout.h"

namespace kolv {

// Draws `image` at (x, y) on the screen; whether the routine goes on.
template <class L>
[[nodiscard]] bool draw_screen_image(CpuState& c, u32 return_address, u16 image, u32 x, u32 y) {
  recomp::set_cx(c, image);
  c.eax = x;
  c.ebx = y;
  return call_slot<L>(c, slot::draw_image, return_address);
}

// Blinking images show in phases 2 and 3 of the frame phase word.
template <class L>
bool blink_phase(CpuState& c) {
  return (recomp::get(c, L::frame_phase_word) & 2) != 0;
}

// The pointer on the screen, or the map-view point while the pointer is in
// the view; zero-extended.
template <class L>
void load_pointer_point(CpuState& c) {
  const bool in_view = recomp::get(c, L::pointer_in_view) != 0;
  c.eax = in_view ? recomp::get(c, L::view_pointer_x) : recomp::get(c, L::mouse_x);
  c.ebx = in_view ? recomp::get(c, L::view_pointer_y) : recomp::get(c, L::mouse_y);
}

}  // namespace kolv
