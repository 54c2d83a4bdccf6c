// The Windows release's image-drawing wrappers: the display driver's image
// slots (CX = image number, AX = x, BX = y) over the display layer's
// clipped drawing primitives.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_image_forced_flag(CpuState& c);
void draw_cached_image_unbounded(CpuState& c);
void draw_cached_image_recorded(CpuState& c);
void draw_cached_image(CpuState& c);
void draw_converted_image(CpuState& c);
void draw_clipped_image(CpuState& c);
void draw_converted_image_marked(CpuState& c);

}  // namespace kolv
