// The two pools of ten-byte records: the map-item marks and the impact
// spots.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 TEN_BYTE_RECORD_SIZE = 10;

template <class L>
void find_free_ten_byte_slot(CpuState& c);
template <class L>
void update_impact_spots(CpuState& c);

}  // namespace kolv
