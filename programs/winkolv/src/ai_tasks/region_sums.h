// The computer player's sums over the territories' strength words.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 REGION_SUMS_REGION_COUNT = 64;
inline constexpr u8 region_weighing_wanted = 0x01;  // `Region::flags24`
inline constexpr u8 region_weighed = 0x80;

template <class L> void sum_region_values_percent(CpuState& c);
template <class L> void weigh_flagged_regions(CpuState& c);
template <class L> void collect_flagged_regions(CpuState& c);

}  // namespace kolv
