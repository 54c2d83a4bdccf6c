// The mouse pointer of both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void prepare_pointer_image(CpuState& c);
template <class L> void draw_pointer_keeping_vga_state(CpuState& c);
void draw_pointer_keeping_vga_state_after_test(CpuState& c);  // Windows only
template <class L> void draw_pointer_on_shown_page(CpuState& c);
void update_pointer_background_planar(CpuState& c);  // DOS only
void draw_pointer_svga(CpuState& c);                 // DOS only
void update_pointer_background_svga(CpuState& c);    // DOS only
template <class L> void flip_svga_pages_and_wait(CpuState& c);
void flip_svga_pages_and_wait_2(CpuState& c);  // Windows only

}  // namespace kolv
