// Object selection.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void select_object(CpuState& c);
// Expects the object record in EBP; returns the leader's one-based id in CX.
template <class L>
void group_leader_id(CpuState& c);
template <class L>
void classify_selected_object(CpuState& c);
template <class L>
void deselect_and_report(CpuState& c);

}  // namespace kolv
