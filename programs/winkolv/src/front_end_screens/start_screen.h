// The start-up screen of the front end: a column of buttons whose press
// states the hot-spot handlers keep, the screen's set-up, its button drawing
// and its per-frame step. The set-up, the drawing and the step exist in the
// DOS release only; the Windows release keeps copies of most handlers, whose
// states nothing reads.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Hover handlers: clear the group, mark the button as pointed at.
template <class L> void hover_start_button_0(CpuState& c);
template <class L> void hover_start_button_1(CpuState& c);
template <class L> void hover_start_button_7(CpuState& c);
template <class L> void hover_start_button_2(CpuState& c);
template <class L> void hover_start_button_3(CpuState& c);
void hover_start_button_5(CpuState& c);
template <class L> void hover_start_button_6(CpuState& c);

// Press handlers: clear the group, mark the button as pressed, play its
// stereo pair.
template <class L> void press_start_button_0(CpuState& c);
template <class L> void press_start_button_1(CpuState& c);
template <class L> void press_start_button_7(CpuState& c);
template <class L> void press_start_button_2(CpuState& c);
template <class L> void press_start_button_3(CpuState& c);
void release_start_buttons(CpuState& c);

// States +0, +7, +1, +2, +3, +4 and +5 to 0; +6 stays.
template <class L> void clear_start_button_states(CpuState& c);

// The screen (DOS release only).
void show_start_screen(CpuState& c);
void draw_start_screen_buttons(CpuState& c);
void step_start_screen_buttons(CpuState& c);
void any_start_button_lit(CpuState& c);

}  // namespace kolv
