// The nearest-first cycle lists of the player's units, groups and
// structures: their builders, the group markers, and the routines that step
// through them.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void build_mode_list_a(CpuState& c);
template <class L> void build_mode_list_b(CpuState& c);
template <class L> void build_mode_list_c(CpuState& c);
template <class L> void build_engaged_group_list(CpuState& c);
template <class L> void build_own_structure_list(CpuState& c);
template <class L> void build_marked_structure_list(CpuState& c);
template <class L> void build_marked_terrain_list(CpuState& c);
template <class L> void reset_group_markers(CpuState& c);
template <class L> void is_group_marker_free(CpuState& c);
template <class L> void is_object_group_listed(CpuState& c);
template <class L> void find_first_engaged_own_unit(CpuState& c);
void set_mode_flag_bytes(CpuState& c);  // Windows only

template <class L> void select_next_mode_a_object(CpuState& c);
template <class L> void select_next_mode_b_object(CpuState& c);
template <class L> void select_next_mode_c_object(CpuState& c);
template <class L> void select_next_engaged_group(CpuState& c);
template <class L> void select_next_marked_terrain_object(CpuState& c);
template <class L> void select_next_marked_structure_object(CpuState& c);
template <class L> void jump_to_next_own_structure(CpuState& c);

}  // namespace kolv
