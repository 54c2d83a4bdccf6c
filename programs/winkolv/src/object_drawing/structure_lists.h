// The computer player's two lists of its structures, rebuilt by the
// structure pass, and the count of each side's working structures.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 STRUCTURE_LIST_LENGTH = 35;
inline constexpr u32 free_list_slot = 0xFFFFFFFF;

template <class L> void reset_structure_lists(CpuState& c);
template <class L> void count_live_structures_per_side(CpuState& c);

}  // namespace kolv
