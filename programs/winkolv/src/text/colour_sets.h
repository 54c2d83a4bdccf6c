// Colour sets and the silhouette flag.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares the calls that pick the 16 drawing colours and raise the silhouette flag; raise it
// after picking, since a pick normally clears it.
template <class L> void select_colour_set_0(CpuState& c);
template <class L> void select_colour_set_1(CpuState& c);
template <class L> void select_colour_set_2(CpuState& c);
template <class L> void select_colour_set_3(CpuState& c);
template <class L> void select_colour_set_4(CpuState& c);
template <class L> void set_silhouette_flag(CpuState& c);

}  // namespace kolv
