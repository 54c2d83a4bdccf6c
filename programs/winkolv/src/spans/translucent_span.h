// The overview's territories blended over its terrain into the side panel:
// one unrolled row of steps per resolution, entered at the step for the
// row's last pixel through a table of code addresses in the game's image.
#pragma once

#include <span>

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_span_translucent_unrolled(CpuState& c);

// The steps of the two runs, one per pixel offset.
inline constexpr u32 translucent_high_steps = 86;
inline constexpr u32 translucent_low_steps = 43;
inline constexpr u32 translucent_steps = translucent_high_steps + translucent_low_steps;

// The steps as entries of the function table (each runs the rows on from
// that step, as the game's code would when jumped to).
template <class L>
std::span<const recomp::FunctionEntry> translucent_step_entries();

}  // namespace kolv
