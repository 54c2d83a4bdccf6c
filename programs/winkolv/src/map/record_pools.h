// The two pools of ten-byte records: the map-item marks and the impact
// spots.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 TEN_BYTE_RECORD_SIZE = 10;

// The free-slot search of a table whose free records have the first word
// 0xFFFF: EDI = the first free record and CF clear, or EDI = the table's
// end and CF set; EAX and ECX are kept.
void find_free_record(CpuState& c, u32 table, u32 count, u32 record_size);

template <class L>
void find_free_ten_byte_slot(CpuState& c);
template <class L>
void update_impact_spots(CpuState& c);

}  // namespace kolv
