// The Windows release's stepping through the local player's structures of
// types 4, 1 and 2, each shown in the information panel in turn.
#pragma once

#include "layout/layout.h"

namespace kolv {

void start_structure_cycle(CpuState& c);
void list_side_structures_of_type(CpuState& c);
void step_structure_cycle(CpuState& c);

}  // namespace kolv
