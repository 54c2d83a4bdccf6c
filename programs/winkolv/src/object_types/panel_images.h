// The information panel's fixed pictures. Each routine takes EAX, EBX = the
// panel's top-left corner on the screen and EBP = the subject structure.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_frame(CpuState& c);
template <class L> void draw_panel_title(CpuState& c);
template <class L> void draw_panel_production_icon(CpuState& c);
template <class L> void set_panel_queue_flag(CpuState& c);
template <class L> void draw_panel_value_pips(CpuState& c);
template <class L> void draw_panel_buttons(CpuState& c);
template <class L> void draw_panel_blocked_mark(CpuState& c);
template <class L> void draw_panel_limit_icon(CpuState& c);

// The panel's image `dos_number` of the release: the Windows release's
// panel images lie 11 numbers higher.
template <class L>
constexpr u16 panel_image(u16 dos_number) {
  return L::is_dos ? dos_number : static_cast<u16>(dos_number + 11);
}

}  // namespace kolv
