// Objects leaving, forming, joining and splitting groups; the per-pass upkeep
// of the groups and the steps of their members; the preparation of a group's
// object from the group's type.
#pragma once

#include "core_services/object_record.h"
#include "layout/layout.h"

namespace kolv {

template <class L> void remove_object_from_group(CpuState& c);
template <class L> void release_group_target_refs(CpuState& c);
template <class L> void promote_group_leader(CpuState& c);
template <class L> void transfer_leader_references(CpuState& c);

template <class L> void add_object_to_group(CpuState& c);
template <class L> void update_object_group(CpuState& c);
template <class L> void find_free_group(CpuState& c);
template <class L> void split_group(CpuState& c);
template <class L> void detach_object_into_new_group(CpuState& c);
template <class L> void find_last_group_member(CpuState& c);

template <class L> void update_group_countdowns(CpuState& c);
template <class L> void compact_group_members(CpuState& c);
template <class L> void step_group_members_along_paths(CpuState& c);
template <class L> void scatter_members_of_group(CpuState& c);
template <class L> void step_member_with_group(CpuState& c);

template <class L> void prepare_object_from_group_type(CpuState& c);
template <class L> void find_available_object_type(CpuState& c);
template <class L> void clear_search_delay(CpuState& c);

// The 0-based index of the object at `object`, as the game divides it: the
// low word of the offset by the record size, the quotient in AL.
template <class L>
u8 object_index(CpuState& c, u32 object) {
  recomp::set_ax(c, static_cast<u16>(object - L::object_table));
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  return recomp::al(c);
}

}  // namespace kolv
