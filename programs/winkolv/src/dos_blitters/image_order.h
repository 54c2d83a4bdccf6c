// Rewriting an image's pixel block between plane order and row order.
#pragma once

#include "layout/layout.h"

namespace kolv {

void convert_image_to_chunky(CpuState& c);
void convert_image_to_planar(CpuState& c);
void convert_image_to_planar_pass_test(CpuState& c);

}  // namespace kolv
