// Direct pixel drawing into the locked draw surface: rows, columns, two-shade
// dots, panel blocks and 320 x 200 pictures, in either display mode.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_hline_high_res(CpuState& c);
void draw_vline_high_res(CpuState& c);
void plot_dot_high_res(CpuState& c);
void copy_block_high_res(CpuState& c);
void show_picture_low_res(CpuState& c);
void draw_hline_low_res(CpuState& c);
void draw_vline_low_res(CpuState& c);
void plot_dot_low_res(CpuState& c);
void copy_block_low_res(CpuState& c);

}  // namespace kolv
