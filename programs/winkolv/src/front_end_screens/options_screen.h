// The front end's options panel: a resolution pair (row 1), an on/off
// switch (row 2) and a brightness slider of four steps (row 3). The
// handlers mark their row for the next drawing and confirm a change with a
// stereo pair; the slider shows the new brightness at once.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void hover_options_row1(CpuState& c);
template <class L>
void choose_high_resolution(CpuState& c);
template <class L>
void choose_low_resolution(CpuState& c);
template <class L>
void hover_options_row2(CpuState& c);
template <class L>
void set_option_switch_on(CpuState& c);
template <class L>
void set_option_switch_off(CpuState& c);
template <class L>
void hover_options_row3(CpuState& c);
template <class L>
void set_brightness_from_pointer(CpuState& c);
template <class L>
void offset_options_hotspots(CpuState& c);

// DOS release only.
void reapply_brightness(CpuState& c);
void draw_options_screen(CpuState& c);
void apply_resolution_choice(CpuState& c);

}  // namespace kolv
