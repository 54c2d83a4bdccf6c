// What the text screen's routines share: the screen's size and the call of
// the mouse driver by release.
#pragma once

#include "layout/layout.h"

namespace kolv {

// 80 x 50 cells of character and attribute.
inline constexpr u32 TEXT_SCREEN_COLUMNS = 80;
inline constexpr u32 TEXT_SCREEN_ROWS = 50;
inline constexpr u32 TEXT_SCREEN_BYTES = TEXT_SCREEN_COLUMNS * TEXT_SCREEN_ROWS * 2;
inline constexpr u16 TEXT_BLANK = 0x0020;  // a space, black on black

// A mouse-driver function (EAX) with its arguments in EBX, ECX and EDX.
// Returns whether the caller goes on.
template <class L>
[[nodiscard]] bool call_text_mouse_driver(CpuState& c, u32 return_address) {
  if constexpr (L::is_dos)
    return recomp::call_guest(c, L::call_mouse_driver, return_address);
  else
    return recomp::call_guest(c, L::mouse_driver_call, return_address);
}

}  // namespace kolv
