// The per-frame routine of the structures that make units: drawing with
// decorations, the production step and the structure's overlays.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void run_production_structure(CpuState& c);
void run_production_structure_step(CpuState& c);

}  // namespace kolv
