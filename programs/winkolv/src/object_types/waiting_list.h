// The alert button and the list of the local side's structures with
// waiting units, with its hot spots.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_alert_button(CpuState& c);
template <class L> void draw_waiting_unit_list(CpuState& c);
template <class L> void add_waiting_list_entry(CpuState& c);
template <class L> void draw_waiting_count_badge(CpuState& c);
template <class L> void clear_panel_hotspots(CpuState& c);
template <class L> void find_panel_hotspot_at_pointer(CpuState& c);

}  // namespace kolv
