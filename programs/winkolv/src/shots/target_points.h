// The getters of the point an object heads for or aims at, and the area hit
// below a point of the DOS release.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void find_path_destination(CpuState& c);
template <class L>
void get_path_destination_if_moving(CpuState& c);
template <class L>
void get_reference_target_point(CpuState& c);
template <class L>
void get_no_target_point(CpuState& c);
template <class L>
void get_current_object_reference_point(CpuState& c);

void hit_objects_around_point(CpuState& c);

}  // namespace kolv
