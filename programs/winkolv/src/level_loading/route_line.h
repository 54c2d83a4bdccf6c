// The current object's route line and destination marker, and the marks of
// an object's targets.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void draw_current_object_route(CpuState &c);
template <class L>
void get_object_target_point(CpuState &c);
template <class L>
void resolve_saved_reference_point(CpuState &c);
template <class L>
void choose_destination_marker(CpuState &c);
template <class L>
void draw_destination_marker(CpuState &c);
template <class L>
void draw_saved_target_mark(CpuState &c);
template <class L>
void draw_queued_target_mark(CpuState &c);
template <class L>
void run_queued_record_hook(CpuState &c);

}  // namespace kolv
