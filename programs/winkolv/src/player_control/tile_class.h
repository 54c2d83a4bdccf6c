// The class of a map point's terrain for an object, and the test whether an
// object shares its group with the object under the pointer.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The four class tables lie back to back, one entry per terrain code 0-66.
inline constexpr u32 terrain_class_table_size = 67;

template <class L> void tile_class_for_object(CpuState& c);
void same_group_as_hovered_object(CpuState& c);

}  // namespace kolv
