// The two pools of ten-byte records: the map-item marks and the impact
// spots; the search and the frame's pass of the tables whose free records
// start with 0xFFFF.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 TEN_BYTE_RECORD_SIZE = 10;

// The free-slot search of a table whose free records have the first word
// 0xFFFF: EDI = the first free record and CF clear, or EDI = the table's
// end and CF set; EAX and ECX are kept.
void find_free_record(CpuState& c, u32 table, u32 count, u32 record_size);

// A frame's pass over such a table: `turn` is called for every record in
// use with ESI = the record, ESI and ECX saved around the call, and EDI,
// loaded from the dword at `list_end` and stored back there at the end, runs
// on from turn to turn. Ends with ESI past the table and ECX = 0. False when
// a turn came back elsewhere on the guest stack.
[[nodiscard]] bool pass_over_records(CpuState& c, u32 list_end, u32 table, u32 count, u32 record_size, u32 turn,
                                     u32 return_address);

template <class L>
void find_free_ten_byte_slot(CpuState& c);
template <class L>
void update_impact_spots(CpuState& c);

}  // namespace kolv
