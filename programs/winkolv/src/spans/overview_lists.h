// The overview's lists (region-marker pixels, structures) and its terrain
// image, rebuilt after each change of the overview's layout.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void clear_overview_marker_list(CpuState& c);
template <class L> void build_overview_structure_list(CpuState& c);
template <class L> void build_map_overview_image(CpuState& c);
// DOS only: the entry inside the terrain walk after the region-marker test.
void overview_image_marker_entry(CpuState& c);

// Entries of the marker list and its refs (64 markers and the end mark),
// of the structure list and its refs (35 structures and the end mark).
inline constexpr u32 overview_marker_entries = 65;
inline constexpr u32 overview_structure_entries = 36;
// The terrain code of region markers, and its entry in the colour table.
inline constexpr u32 region_marker_terrain_code = 35;
// The marks image is cleared to its full size at either resolution.
inline constexpr u32 overview_marks_size_low = 2236;
inline constexpr u32 overview_marks_size_high = 8944;

// The overview offset of map point (x, y): both clamped to the scale
// tables' 2049 entries.
template <class L>
u32 overview_point_offset(CpuState& c, u32 x, u32 y);

}  // namespace kolv
