// Hot-spot lists and the hot-spot poll.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void set_hotspot_list(CpuState& c);
template <class L>
void set_game_screen_hotspots(CpuState& c);
// A rectangle excludes its x2 and y2 edges, and overlapping rectangles can each get a handler
// call.
template <class L>
void poll_hotspots(CpuState& c);
template <class L>
void clear_hovered_hotspot(CpuState& c);
template <class L>
void empty_hotspot_hook(CpuState& c);
void release_left_press_if_busy(CpuState& c);  // DOS only

// Windows only.
void apply_hotspot_handlers(CpuState& c);
void find_free_hotspot_slot(CpuState& c);
void find_last_hotspot_slot(CpuState& c);
// Takes the list's address in EBP; EAX becomes -1 if all eight slots are taken or the table end is
// 0.
void push_hotspot_list(CpuState& c);
void pop_hotspot_list(CpuState& c);
void save_hotspot_table(CpuState& c);
void restore_hotspot_table(CpuState& c);
void rearm_left_button(CpuState& c);
// Clears the held flag unconditionally, unlike the left button's.
void rearm_right_button(CpuState& c);

}  // namespace kolv
