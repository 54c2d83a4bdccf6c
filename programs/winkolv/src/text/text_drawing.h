// What the text routines share: the display driver's image slot, through
// which every glyph is drawn.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Slot 0 of the render driver table: draw image ECX at EAX, EBX. Its address
// is read afresh for every glyph; it may change any register.
template <class L>
u32 draw_image_routine(CpuState& c) {
  return recomp::rd32(c, L::render_driver_table);
}

// ZF set, CF, SF and OF clear: the flags after a test of the zero byte that
// ends a text.
inline void set_flags_of_text_end(CpuState& c) { recomp::set_logic_flags(c, 0, 1); }

}  // namespace kolv
