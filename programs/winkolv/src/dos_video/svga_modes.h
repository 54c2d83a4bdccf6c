// The SVGA mode set, the display start and the video memory probe.
#pragma once

#include "layout/layout.h"

namespace kolv {

void set_svga_mode(CpuState& c);
void set_svga_display_start(CpuState& c);
void probe_video_memory_size(CpuState& c);

}  // namespace kolv
