// The computer player's job groups: the candidates for a territory, the
// dispatch of the chosen groups, the gathered-strength check, the region
// pass of one group, the structure orders in contested claims and the DOS
// release's push of a unit into the next territory.
#pragma once

#include "ai_decisions/ai_records.h"
#include "layout/layout.h"
#include "object_geometry/structure_record.h"

namespace kolv {

// The group and territory records' layouts are in ai_records.h and
// map/region_record.h.



inline constexpr u32 AI_JOB_ENTRY_SIZE = 8;
inline constexpr u32 AI_JOB_CAPACITY = 240;
inline constexpr u32 NEIGHBOUR_LIST_CAPACITY = 64;

template <class L> void check_ai_job_units(CpuState& c);
template <class L> void dispatch_ai_jobs(CpuState& c);
template <class L> void call_neighbour_units_to_region(CpuState& c);
template <class L> void gathered_strength_sufficient(CpuState& c);
template <class L> void computer_player_region_pass(CpuState& c);
template <class L> void send_units_to_region_structures(CpuState& c);
template <class L> void send_unit_to_structure(CpuState& c);
void send_unit_to_structure_any_size(CpuState& c);
void advance_unit_to_next_region(CpuState& c);
void find_nearest_open_region(CpuState& c);
void get_region_worth(CpuState& c);

}  // namespace kolv
