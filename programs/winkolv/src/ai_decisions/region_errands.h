// The computer player's errands: the search of a territory for a structure
// or a map item, the sending of a group's unit to a map item, and the orders
// a unit is given at a structure; the ranking of candidate territories.
#pragma once

#include "ai_decisions/ai_records.h"
#include "ai_decisions/job_groups.h"
#include "layout/layout.h"

namespace kolv {


template <class L> void find_structure_or_item_in_region(CpuState& c);
template <class L> void send_unit_to_region_item(CpuState& c);
void run_structure_order_handler(CpuState& c);
void assign_groups_in_own_regions(CpuState& c);
template <class L> void choose_structure_order_0(CpuState& c);
template <class L> void choose_structure_order_1(CpuState& c);
template <class L> void choose_structure_order_2(CpuState& c);
template <class L> void choose_structure_order_3(CpuState& c);
template <class L> void choose_structure_order_4(CpuState& c);
template <class L> void refuse_structure_order(CpuState& c);
template <class L> void order_unit_to_structure_approach(CpuState& c);

}  // namespace kolv

namespace kolv {

template <class L> void rank_candidate_regions(CpuState& c);
void pick_random_top_candidate(CpuState& c);
template <class L> void clear_candidate_score_low_bits(CpuState& c);
template <class L> void sort_candidate_regions(CpuState& c);
template <class L> void apply_region_distance_falloff(CpuState& c);
template <class L> void collect_candidate_regions(CpuState& c);
template <class L> void region_has_group_task(CpuState& c);

// The ranked candidate territories: {RegionRecord pointer, score} entries.
inline constexpr u32 REGION_SCORE_ENTRIES = 64;
inline constexpr u32 REGION_SCORE_SIZE = 8;

}  // namespace kolv
