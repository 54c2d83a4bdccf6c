// The set-up of the structures that stamp their footprint into the terrain
// and build their overlay list from a template.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void set_up_structure_footprint(CpuState& c);

}  // namespace kolv
