// The choice of the production type on the information panel: the arrows,
// the choosers of each structure type and the steps through the list.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void step_panel_kind_forward(CpuState& c);
template <class L> void step_panel_kind_back(CpuState& c);
template <class L> void look_up_panel_kind_picture(CpuState& c);
template <class L> void choose_next_kind_type1(CpuState& c);
template <class L> void choose_previous_kind_type1(CpuState& c);
template <class L> void choose_next_kind_type2(CpuState& c);
template <class L> void choose_previous_kind_type2(CpuState& c);
template <class L> void choose_next_kind_other(CpuState& c);
template <class L> void choose_previous_kind_other(CpuState& c);
template <class L> void press_panel_up_arrow(CpuState& c);
template <class L> void press_panel_down_arrow(CpuState& c);

}  // namespace kolv
