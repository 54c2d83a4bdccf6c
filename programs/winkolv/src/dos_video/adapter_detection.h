// The display adapter detection.
#pragma once

#include "layout/layout.h"

namespace kolv {

void detect_display_adapter(CpuState& c);
void locate_video_bios(CpuState& c);
void detect_vesa_bios(CpuState& c);

}  // namespace kolv
