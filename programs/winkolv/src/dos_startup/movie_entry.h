// The DOS layer's way into a cut-scene and the clearing of both video pages.
#pragma once

#include "layout/layout.h"

namespace kolv {

void play_movie_dos(CpuState& c);
void clear_both_video_pages(CpuState& c);

}  // namespace kolv
