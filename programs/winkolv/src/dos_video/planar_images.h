// The image drawing of the planar 320 x 200 page: images in plane order
// written plane by plane under the sequencer's map mask.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_planar_image(CpuState& c);
void draw_planar_image_silhouette(CpuState& c);
void draw_planar_image_16(CpuState& c);
void draw_planar_image_32(CpuState& c);
void draw_planar_image_8(CpuState& c);
void draw_planar_image_8_transparent(CpuState& c);
void draw_planar_image_8_half(CpuState& c);
void planar_row_copy(CpuState& c);
void planar_row_transparent(CpuState& c);
void planar_row_remap(CpuState& c);
void planar_row_transparent_remap(CpuState& c);

}  // namespace kolv
