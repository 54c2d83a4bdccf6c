// The view over the battle map: a scroll to a target that covers a quarter of
// the way each frame, key scrolling with velocities that decay, following an
// object, and the Windows release's four bookmarks.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void continue_view_scroll(CpuState& c);
template <class L> void step_view_toward_point(CpuState& c);
template <class L> void set_camera_clamped(CpuState& c);
template <class L> void key_scroll_up(CpuState& c);
template <class L> void key_scroll_down(CpuState& c);
template <class L> void key_scroll_left(CpuState& c);
template <class L> void key_scroll_right(CpuState& c);
template <class L> void update_view_scroll(CpuState& c);
void store_view_bookmark(CpuState& c);      // Windows only
void recall_view_bookmark(CpuState& c);     // Windows only
void request_minimap_refresh(CpuState& c);  // DOS only

// Whether either Shift byte of the DOS release's keyboard block is set.
bool dos_shift_held(CpuState& c);

}  // namespace kolv
