// Idle actions, the state-42 starters of this family, distance lookups,
// straight moves and the impact-list walks, both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the object: CF = 0 when it was put into state 42.
template <class L>
void start_object_state_42_kind_28(CpuState& c);
template <class L>
void start_object_state_42_kind_30(CpuState& c);
// EBP = the object: the idle delay and the idle action it leads to.
template <class L>
void step_object_idle_actions(CpuState& c);

// EBP = an idle group member: it and one to three idle members of its group
// are sent round a spot and linked into a ring (or, one time in four, it
// approaches a circle already formed).
template <class L>
void form_idle_group_circle(CpuState& c);
// EBP = the current participant: CF = 0 and ESI = an idle member of its group
// not tried yet in this run, or CF = 1.
template <class L>
void pick_idle_group_member(CpuState& c);
// AX, BX = a map point: CF = 0 when a standing object may take it.
template <class L>
void check_standing_point_free(CpuState& c);

// EBP = the object, CX, DX = a point: CF = 1 at 32 tiles or more, else AL =
// the distance code.
template <class L>
void is_object_within_32_tiles(CpuState& c);
// EAX, EBX and ECX, EDX = two points: EAX = the distance code.
template <class L>
void distance_code_between_points(CpuState& c);
// DOS: the table read of the same routine, ECX = the index.
void distance_code_table_read(CpuState& c);

// DOS: EBP = the object, AX, BX = the point: CF = 1 when it stands there.
void start_straight_move_to_point(CpuState& c);

// DOS: DH = the strength of the impact on every listed object.
void apply_impact_to_listed_objects_by_side(CpuState& c);
void apply_impact_to_listed_objects(CpuState& c);

}  // namespace kolv
