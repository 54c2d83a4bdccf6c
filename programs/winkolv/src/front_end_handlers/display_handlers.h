// The options screens' display settings: the palette brought back after a
// change of display mode, the detail and brightness sliders, and the DOS
// release's display-resolution row.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void reload_palette_and_fade_in(CpuState& c);
template <class L>
void brightness_slider_handler(CpuState& c);
template <class L>
void detail_slider_handler(CpuState& c);

// DOS release only.
void high_resolution_on_handler(CpuState& c);
void high_resolution_off_handler(CpuState& c);

}  // namespace kolv
