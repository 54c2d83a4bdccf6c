// Group image numbers and state 42 for an object and its group.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void set_group_sprite(CpuState& c);
template <class L>
void set_group_standard_sprite(CpuState& c);
template <class L>
void start_group_state_42(CpuState& c);

}  // namespace kolv
