// Small routines and handlers of the module, both releases. EBP = the
// object unless told.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void set_queued_record_bytes_19_20(CpuState& c);
template <class L>
void run_state_while_link_holds(CpuState& c);
// AX, BX = a map point, snapped to the tile grid: CF = 1 when refused.
template <class L>
void check_tile_square_blocked(CpuState& c);
// AX, BX = the group's object, CX, DX = the target point.
template <class L>
void set_group_heading(CpuState& c);
template <class L>
void run_state_wait_near_markers(CpuState& c);
template <class L>
void run_state_short_countdown(CpuState& c);
// Strikes the nearest object of another side on every seventh frame.
template <class L>
void run_state_strike_nearby_enemy(CpuState& c);

// EBP = the object: CF = 0 when it is not its turn in its step sequence,
// else the carry of the advance.
template <class L>
void check_object_sequence_turn(CpuState& c);
// EBP = the object: runs its current step and finishes its column.
template <class L>
void advance_object_sequence(CpuState& c);

}  // namespace kolv
