// The roamers' creation and the routines of one roamer's behaviour step.
#pragma once

#include "layout/layout.h"

namespace kolv {

// L cannot be deduced from the argument, so callers must name it; with no other parameter and no
// return value, inputs and results can only travel through c or guest memory.
template <class L>
void create_roamer(CpuState& c);
template <class L>
void find_word_in_record_table(CpuState& c);
template <class L>
void run_roamer_phase_08(CpuState& c);
template <class L>
void run_roamer_phase_20(CpuState& c);
template <class L>
void run_roamer_phase_10(CpuState& c);
template <class L>
void move_roamer_phase_08(CpuState& c);
template <class L>
void move_roamer_phase_10(CpuState& c);
template <class L>
void turn_roamer_at_map_edge(CpuState& c);
template <class L>
void start_state_43_near_roamer(CpuState& c);

// With only a declaration visible to callers, a layout needs an instantiation beside the body or
// its calls fail to link.
template <class L>
void run_roamer_pass(CpuState& c);
template <class L>
void update_roamer(CpuState& c);

}  // namespace kolv
