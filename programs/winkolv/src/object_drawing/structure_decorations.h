// The small animated parts of the unit bay and the watch structure, drawn
// at the structure's screen position that its handler stored.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_bay_door(CpuState& c);
template <class L> void emit_bay_smoke(CpuState& c);
template <class L> void open_bay_door(CpuState& c);
template <class L> void draw_bay_status_lamp(CpuState& c);
template <class L> void draw_bay_cycle_animation(CpuState& c);
template <class L> void draw_bay_door_lamp(CpuState& c);
template <class L> void draw_bay_blink_lamp(CpuState& c);
template <class L> void draw_watch_status_lamp(CpuState& c);
template <class L> void draw_watch_blink_lamp(CpuState& c);
template <class L> void draw_watch_cycle_animation(CpuState& c);
template <class L> void draw_watch_base_image(CpuState& c);

}  // namespace kolv
