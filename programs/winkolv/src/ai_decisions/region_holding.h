// The computer player's holding of side 1's territories, the routing of its
// units onto territory targets, the territories bordering a territory and
// the job list of candidate groups.
#pragma once

#include "ai_decisions/ai_records.h"
#include "ai_decisions/job_groups.h"
#include "layout/layout.h"

namespace kolv {


inline constexpr u32 MAX_AI_JOBS = 240;
inline constexpr u32 HOLD_WORTH_MINIMUM = 500;

template <class L> void percent_share(CpuState& c);
void percent_share_tail(CpuState& c);
template <class L> void sum_region_holder_strength(CpuState& c);
template <class L> void order_group_to_hold_region(CpuState& c);
template <class L> void dispatch_region_holders(CpuState& c);
void dispatch_region_holders_from_budget(CpuState& c);
template <class L> void review_held_regions(CpuState& c);

template <class L> void unit_order_blocked(CpuState& c);
template <class L> void route_unit_to_region_target(CpuState& c);
template <class L> void submit_region_target_order(CpuState& c);
void submit_region_target_order_from_third_word(CpuState& c);
void submit_region_target_order_from_x(CpuState& c);
template <class L> void ai_release_unit(CpuState& c);

template <class L> void match_unit_regions(CpuState& c);

template <class L> void add_ai_job_entry(CpuState& c);
template <class L> void find_ai_job_entry(CpuState& c);
template <class L> void ai_entry_value(CpuState& c);
template <class L> void region_weight_zero_test(CpuState& c);
template <class L> void scan_ai_jobs(CpuState& c);
template <class L> void compute_ai_job_distances(CpuState& c);

}  // namespace kolv
