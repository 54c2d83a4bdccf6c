// The table of the level records.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void draw_level_records_table(CpuState& c);

}  // namespace kolv
