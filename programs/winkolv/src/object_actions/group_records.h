// The routines that reset and age the group tables, and build the
// formation offset tables.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 GROUP_TYPE_COPY_SIZE = 82;
inline constexpr u8 group_cooldown_on_emptying = 200;

template <class L> void clear_group_records(CpuState& c);
template <class L> void clear_group_cooldowns(CpuState& c);
template <class L> void count_group_cooldowns(CpuState& c);
template <class L> void build_formation_offsets(CpuState& c);
template <class L> void build_formation_offset_table(CpuState& c);

}  // namespace kolv
