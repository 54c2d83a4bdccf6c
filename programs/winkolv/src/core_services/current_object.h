// The end of a selection, the frame check of the current and the followed
// object, and following switched on and off.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void deselect_current_object(CpuState& c);
template <class L> void validate_current_and_tracked_objects(CpuState& c);
template <class L> void toggle_tracked_object(CpuState& c);
template <class L> void clear_tracked_object(CpuState& c);
void reset_selection_markers(CpuState& c);  // DOS only

}  // namespace kolv
