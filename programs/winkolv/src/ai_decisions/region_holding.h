// The computer player's holding of side 1's territories, the routing of its
// units onto territory targets, the territories bordering a territory and
// the job list of candidate groups.
#pragma once

#include "ai_decisions/job_groups.h"
#include "layout/layout.h"

namespace kolv {

// Field offsets of the computer player's group records (22 bytes each,
// one per group) and of the territory records (30 bytes each).
namespace ai_group {
inline constexpr u32 size = 22;
inline constexpr u32 region = 0;
inline constexpr u32 post_region = 4;
inline constexpr u32 strength = 8;
inline constexpr u32 claim = 12;
inline constexpr u32 flags = 16;
inline constexpr u32 state = 17;
inline constexpr u32 active = 21;
inline constexpr u8 driven_flags = 0x18;  // bits 3 and 4
inline constexpr u8 state_occupying = 1;
inline constexpr u8 state_holding = 4;
inline constexpr u8 state_idle = 255;
}  // namespace ai_group

namespace region_record {
inline constexpr u32 size = 30;
inline constexpr u32 count = 64;
inline constexpr u32 left = 0;
inline constexpr u32 top = 2;
inline constexpr u32 right = 4;
inline constexpr u32 bottom = 6;
inline constexpr u32 owner = 8;
inline constexpr u32 side_strength = 10;
inline constexpr u32 target_tile_x = 18;
inline constexpr u32 target_tile_y = 19;
inline constexpr u32 flags24 = 24;
inline constexpr u32 worth = 25;
inline constexpr u8 home_region = 0x02;
}  // namespace region_record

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
