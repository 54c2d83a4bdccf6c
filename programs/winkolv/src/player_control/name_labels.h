// The name labels over the current object, the unit under the pointer and
// the named map thing under the pointer.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The two releases' copies of the group labels differ in shape.
void draw_current_object_label_dos(CpuState& c);
void draw_group_name_label_dos(CpuState& c);
void draw_current_object_label_windows(CpuState& c);
void draw_object_group_label(CpuState& c);
void draw_label_image_184(CpuState& c);

template <class L> void add_kind_label_offset(CpuState& c);
template <class L> void draw_hovered_thing_label(CpuState& c);

}  // namespace kolv
