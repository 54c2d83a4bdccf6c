// The hand-over of a structure's finished product: a group of units sent out
// of the structure, or a stacked product handed to the computer player or
// kept on the structure's product stack.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void deliver_structure_product(CpuState& c);
template <class L> void note_finished_product(CpuState& c);
template <class L> void push_product_history(CpuState& c);

// Where a delivered group is created and sent: the offsets of its spawn point
// from the structure's corner, and of its first unit's target below it.
inline constexpr i16 default_exit_offsets[] = {32, 50, 48};

}  // namespace kolv
