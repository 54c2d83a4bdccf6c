// The hidden key sequences and message, the path node pool's upkeep, and
// the still right press and the marker under the pointer.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void match_key_sequence_a(CpuState& c);
template <class L> void match_key_sequence_b(CpuState& c);
template <class L> void draw_hidden_message(CpuState& c);
template <class L> void set_object_own_path(CpuState& c);
template <class L> void release_unreferenced_path_nodes(CpuState& c);
template <class L> void deselect_after_still_right_press(CpuState& c);
template <class L> void find_region_marker_under_pointer(CpuState& c);

}  // namespace kolv
