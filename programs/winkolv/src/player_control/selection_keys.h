// The selection and view shortcuts, the selection-cycling key steps, the
// event log's slot file and the level stepping.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void jump_to_side_focus_or_reselect(CpuState& c);
template <class L> void jump_on_third_button(CpuState& c);
void track_object_at_pointer(CpuState& c);  // DOS only
template <class L> void select_group_leader_of_selected(CpuState& c);
void track_group_leader_of_selected(CpuState& c);  // DOS only
void select_leader_plain(CpuState& c);              // Windows only
void select_leader_by_mode(CpuState& c);            // Windows only
void reset_pointer_state(CpuState& c);              // Windows only
template <class L> void clear_flag_unless_on_structure(CpuState& c);
template <class L> void run_with_view_pointer(CpuState& c);

template <class L> void select_next_engaged_group_step(CpuState& c);
template <class L> void select_next_mode_a_step(CpuState& c);
template <class L> void select_next_mode_b_step(CpuState& c);
template <class L> void select_next_mode_c_step(CpuState& c);
void save_event_log_file(CpuState& c);  // DOS only

void select_next_level(CpuState& c);      // Windows only
void select_previous_level(CpuState& c);  // Windows only

}  // namespace kolv
