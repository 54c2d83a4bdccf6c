// The overview's colour tables: the blend table of the outline image over
// the terrain (row = outline code, column = terrain colour) and the fill
// image's colours.
#pragma once

#include "layout/layout.h"

namespace kolv {

constexpr u32 blend_table_rows = 6;
constexpr u32 blend_row_size = 256;

template <class L> void fill_blend_table(CpuState& c);

}  // namespace kolv
