// The picture sequences of structures and map-module records, and the side
// event sequences: two steps of the in-game frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

void run_structure_sequences(CpuState& c);
void run_side_event_sequences(CpuState& c);

}  // namespace kolv
