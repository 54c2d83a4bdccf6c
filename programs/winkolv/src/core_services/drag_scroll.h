// Drag scrolling of the map view and the view's follow point.
#pragma once

#include "layout/layout.h"

namespace kolv {

// DOS only.
void update_drag_scroll(CpuState& c);
void follow_object_point(CpuState& c);

// Windows only.
void handle_pointer_scrolling(CpuState& c);
void pointer_in_view_rect(CpuState& c);
void start_drag_scroll(CpuState& c);
void drag_scroll_step(CpuState& c);
void end_drag_scroll(CpuState& c);

}  // namespace kolv
