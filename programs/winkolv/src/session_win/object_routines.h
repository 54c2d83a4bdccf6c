// Routines of the object modules that the Windows session code holds: the
// move and target actions, the move steps, the route after a step, the
// pending direction and the saved-point order.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Entered by jump with the caller's EBX pushed: EBX = the new state on return.
// Both releases.
template <class L>
void run_move_action(CpuState& c);
template <class L>
void run_target_action(CpuState& c);
// Callable: pushes EBX and runs the move action.
template <class L>
void call_move_action(CpuState& c);
// Inside the target action: AX, BX = the point of a plain move.
void switch_to_move_action(CpuState& c);

// The move steps, the route after a step and the saved-point order are
// held by both releases' session code.
template <class L>
void run_object_move_step(CpuState& c);
template <class L>
void step_moving_object(CpuState& c);
template <class L>
void continue_object_route(CpuState& c);
void apply_pending_direction(CpuState& c);
// The same step in either release (the DOS copy sits in its session code).
template <class L>
void apply_pending_direction_for(CpuState& c);

template <class L>
void run_saved_point_order(CpuState& c);
void call_set_object_waiting(CpuState& c);
void drop_saved_point_order(CpuState& c);

}  // namespace kolv
