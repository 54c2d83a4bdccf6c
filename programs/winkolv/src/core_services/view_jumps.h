// Scrolling the view to a point, and the Windows release's message-bar click
// and pointer centring after a jump.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void start_scroll_to_point(CpuState& c);
void message_bar_click_windows(CpuState& c);  // Windows only
void centre_pointer_in_view(CpuState& c);     // Windows only

// Writes the message bar's rectangle for the display mode into
// `message_bar_rect` and tells whether the view position (x, y) lies on it,
// edges included.
template <class L>
bool on_message_bar(CpuState& c, u16 x, u16 y);

// The value of `event_target` that stands for the local side's start
// position.
inline constexpr u32 start_position_target = 1234;

}  // namespace kolv
