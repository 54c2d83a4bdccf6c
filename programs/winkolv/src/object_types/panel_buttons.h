// The information panel's buttons, the orders they give, and the closing of
// the panel.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void press_panel_main_button(CpuState& c);
template <class L> void apply_panel_main_action(CpuState& c);
template <class L> void submit_structure_release_order(CpuState& c);
template <class L> void submit_structure_production_order(CpuState& c);
void release_structure_object(CpuState& c);  // Windows only
template <class L> void press_panel_second_button(CpuState& c);
template <class L> void finish_info_panel(CpuState& c);
template <class L> void close_info_panel(CpuState& c);

}  // namespace kolv
