// The overview box's span copies: the image copied row by row through an
// unrolled run of byte steps, the image over the remapped background through
// a second such run, and the terrain copied row by row by string moves. The
// unrolled routines have one run per resolution, entered at the step for the
// row's last byte through a table of code addresses in the game's image.
#pragma once

#include <span>

#include "layout/layout.h"

namespace kolv {

template <class L> void copy_span_unrolled(CpuState& c);
template <class L> void draw_span_remapped_unrolled(CpuState& c);
template <class L> void copy_span_dwords(CpuState& c);

// The steps of the two runs of each unrolled routine, one per byte offset.
inline constexpr u32 span_high_steps = 86;
inline constexpr u32 span_low_steps = 43;
inline constexpr u32 span_steps = span_high_steps + span_low_steps;

// The steps as entries of the function table (each runs the rows on from
// that step, as the game's code would when jumped to).
template <class L>
std::span<const recomp::FunctionEntry> span_copy_step_entries();
template <class L>
std::span<const recomp::FunctionEntry> remapped_span_step_entries();

}  // namespace kolv
