// The DOS release's extra image at the pointer.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_pointer_extra_image(CpuState& c);
void image_entry_record(CpuState& c);

}  // namespace kolv
