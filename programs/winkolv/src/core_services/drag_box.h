// The selection box: its end corner following the pointer, its release, its
// drawing with a mark on each group it would take, the search for the
// player's groups in it, and the box over the whole view.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_drag_box_end(CpuState& c);
template <class L> void track_drag_box(CpuState& c);
template <class L> void collect_groups_in_drag_box(CpuState& c);
template <class L> void draw_drag_box(CpuState& c);
template <class L> void mark_groups_in_drag_box(CpuState& c);
template <class L> void select_all_groups_in_view(CpuState& c);
void start_drag_box_after_move(CpuState& c);          // Windows only
void start_drag_box_after_move_negated(CpuState& c);  // Windows only, second entry

// Both corners of the box at the view position (x, y).
template <class L>
void set_drag_rect(CpuState& c, u32 x, u32 y);

// How many entries of `drag_group_list` a walk may take: its count, never
// more than the list holds.
template <class L>
u32 drag_group_entries(CpuState& c);

}  // namespace kolv
