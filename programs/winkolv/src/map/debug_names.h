// The DOS release's debugging print of a name by index.
#pragma once

#include "layout/layout.h"

namespace kolv {

void print_debug_name(CpuState& c);
// Print block `block`, entered with the routine's frame in place.
template <int block>
void print_debug_name_block(CpuState& c);

}  // namespace kolv
