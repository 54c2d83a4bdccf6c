// The set-up of the watch structure, the lamp structures and the linked
// structures when a level starts.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void set_up_watch_structure(CpuState& c);
template <class L> void set_up_lamp_structure(CpuState& c);
template <class L> void set_up_linked_structure(CpuState& c);

}  // namespace kolv
