// The link status bar: the local side's three status icons, the send and
// button icons and the label, drawn into the link game's own status bar.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Image numbers of the bar's icons in the level's graphics block.
constexpr u32 link_status_icon_base = 116;
constexpr u32 link_send_icon_base = 126;
constexpr u32 link_button_icon_base = 39;

template <class L> void draw_link_status_bar(CpuState& c);
void draw_network_status_bar(CpuState& c);  // Windows only

}  // namespace kolv
