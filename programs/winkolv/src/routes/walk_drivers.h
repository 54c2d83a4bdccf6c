// The four walks of a plan: their starts and the drivers that run them.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One list of the routines that are templates over the release layout, so that each is declared by
// the expansion below. A name added here also needs its definition and its instantiation for both
// releases in the source file.
#define KOLV_ROUTE_WALK_ROUTINES(X)                                                                   \
  X(run_small_walks) X(resume_small_walk_0) X(resume_small_walk_1) X(resume_small_walk_2)           \
  X(resume_small_walk_3) X(run_large_walks) X(resume_large_walk_0) X(resume_large_walk_1)           \
  X(resume_large_walk_2) X(resume_large_walk_3) X(start_small_walk_a_up) X(start_small_walk_a_down) \
  X(start_small_walk_b_right) X(start_small_walk_b_left) X(start_large_walk_up)                     \
  X(start_large_walk_down) X(start_large_walk_right) X(start_large_walk_left)                       \
  X(load_route_wall_cells) X(clear_marker_at_start) X(join_wall_cell_a) X(join_wall_cell_b)         \
  X(project_start_to_row_a) X(project_start_to_column_b)

#define KOLV_DECLARE_ROUTE_WALK_ROUTINE(name) \
  template <class L>                          \
  void name(CpuState& c);
// `resume_large_walk_0_counted` is declared apart from the list because it is a plain function,
// tied to the Windows layout.
KOLV_ROUTE_WALK_ROUTINES(KOLV_DECLARE_ROUTE_WALK_ROUTINE)
#undef KOLV_DECLARE_ROUTE_WALK_ROUTINE

void resume_large_walk_0_counted(CpuState& c);

}  // namespace kolv
