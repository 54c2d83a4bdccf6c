// Group-set orders: a finished selection box becomes one order of code 254
// whose arguments carry a 256-bit set of groups, so that linked machines
// change the selection at the same point of the game; carrying it out puts
// the groups into one new group-detail record and selects the last leader.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void finish_drag_box_selection(CpuState& c);
template <class L> void build_group_set_from_list(CpuState& c);
template <class L> void expand_group_set_to_list(CpuState& c);
template <class L> void apply_group_set_selection(CpuState& c);

}  // namespace kolv
