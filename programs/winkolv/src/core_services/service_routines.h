// Small routines of the module: marker circles, probe passes, the fixed
// table file, the link request block, the forwarder.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void load_fixed_table_file(CpuState& c);
template <class L>
void forward_to_shared_routine(CpuState& c);

// DOS only.
void draw_marker_circles(CpuState& c);
void submit_request_block(CpuState& c);
void get_link_index(CpuState& c);
void mark_link_entry(CpuState& c);

}  // namespace kolv
