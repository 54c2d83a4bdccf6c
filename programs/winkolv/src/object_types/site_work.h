// The work state of a kind-36 worker at its site.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void object_state_59_step(CpuState& c);
void object_state_59_variant_entry(CpuState& c);  // Windows only

}  // namespace kolv
