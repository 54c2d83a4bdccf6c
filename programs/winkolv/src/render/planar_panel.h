// The DOS release's two-button panel on the planar screen: the panel picture
// with either button up or down, shown on both video pages.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_panel_buttons_up(CpuState& c);
void draw_panel_left_button_down(CpuState& c);
void draw_panel_right_button_down(CpuState& c);
void copy_button_image(CpuState& c);
void show_two_button_panel(CpuState& c);
void copy_panel_to_planar_page(CpuState& c);

}  // namespace kolv
