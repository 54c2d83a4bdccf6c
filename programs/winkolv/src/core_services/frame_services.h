// Small frame services, the point list and the free-memory queries.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void clear_point_list(CpuState& c);
template <class L>
void set_side_dependent_byte(CpuState& c);
template <class L>
void step_frame_countdown(CpuState& c);
template <class L>
void get_free_memory_kb(CpuState& c);

// DOS only.
void add_point(CpuState& c);
void add_points_from_list(CpuState& c);
void add_point_pair(CpuState& c);
void reset_small_globals(CpuState& c);
void clear_order_point_table(CpuState& c);
void clear_order_dword(CpuState& c);
void keep_view_width_test(CpuState& c);
void get_free_dos_memory_kb(CpuState& c);

}  // namespace kolv
