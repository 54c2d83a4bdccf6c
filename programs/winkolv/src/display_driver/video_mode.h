// The video mode, the display's timing and the camera clamp.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void enter_text_mode(CpuState& c);
template <class L> void save_video_mode(CpuState& c);
template <class L> void restore_video_mode(CpuState& c);
template <class L> void init_low_resolution_display(CpuState& c);
void restart_planar_display(CpuState& c);  // DOS only
void clear_wide_planar_page(CpuState& c);
void install_default_image(CpuState& c);
template <class L> void measure_display_refresh(CpuState& c);
template <class L> void wait_for_vertical_blank(CpuState& c);
template <class L> void wait_for_vertical_blank_2(CpuState& c);
void wait_vertical_blank_win(CpuState& c);  // Windows only
template <class L> void set_unchained_vga_mode(CpuState& c);
template <class L> void clamp_camera_position(CpuState& c);

}  // namespace kolv
