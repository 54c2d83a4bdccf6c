// Small pieces: a light fragment thrown up with a wide spread in a normal
// or a low lift; pieces of the mark image end on the ground with a mark or
// a small impact.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void spawn_small_pieces(CpuState& c);
template <class L> void init_small_piece(CpuState& c);
template <class L> void spawn_low_small_pieces(CpuState& c);
template <class L> void init_low_small_piece(CpuState& c);
template <class L> void end_small_piece(CpuState& c);

}  // namespace kolv
