// The queued-record pool, the launch and target points of an attacking
// object by its kind, and the reach of its weapon.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void find_free_queued_record(CpuState& c);
template <class L>
void clear_queued_records(CpuState& c);
template <class L>
void choose_object_offset_target(CpuState& c);
template <class L>
void select_type_offset_table(CpuState& c);
template <class L>
void test_weapon_range(CpuState& c);

}  // namespace kolv
