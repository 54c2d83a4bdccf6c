// The pointer position in game pixels, the mouse events and double clicks.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The mouse-driver call of the release: the interrupt in the DOS release, the
// emulation's entry in the Windows release.
template <class L>
constexpr recomp::Routine mouse_driver() {
  if constexpr (L::is_dos)
    return L::call_mouse_driver;
  else
    return L::mouse_driver_call;
}

template <class L>
void set_mouse_position(CpuState& c);
template <class L>
void read_mouse_state(CpuState& c);
template <class L>
void clamp_pointer_for_drag(CpuState& c);
template <class L>
void clamp_pointer_for_panel(CpuState& c);
template <class L>
void detect_double_click(CpuState& c);
void update_mouse_buttons(CpuState& c);  // Windows only
void handle_mouse_event(CpuState& c);    // DOS only

}  // namespace kolv
