// The shot table: finding a free record, clearing the table, and setting a
// shot up from its firing object; the line steppers that move a shot.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void find_free_shot(CpuState &c);
template <class L>
void clear_shot_table(CpuState &c);
template <class L>
void setup_shot_from_object(CpuState &c);
template <class L>
void check_shot_launch_allowed(CpuState &c);

template <class L>
void step_shot_x_major_right(CpuState &c);
template <class L>
void step_shot_y_major_right(CpuState &c);
template <class L>
void step_shot_x_major_left(CpuState &c);
template <class L>
void step_shot_y_major_left(CpuState &c);

}  // namespace kolv
