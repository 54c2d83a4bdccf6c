// The map overview's layout in the side panel: its size for the map's
// proportions, its frame picture and the scale tables from map pixels to
// overview pixels.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void set_up_overview(CpuState& c);

// Entries of each scale table: map pixels 0..2048.
inline constexpr u32 overview_table_entries = 2049;

}  // namespace kolv
