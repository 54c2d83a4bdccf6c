// The movie's palette fades: arming a fade from the shown palette to the
// pending one, and stepping it once per frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 movie_palette_bytes = 768;

template <class L>
void start_movie_palette_fade(CpuState& c);
template <class L>
void step_movie_palette_fade(CpuState& c);

}  // namespace kolv
