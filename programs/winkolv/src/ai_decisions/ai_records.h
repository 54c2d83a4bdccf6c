// The computer player's record of a group (one per group, same index as the
// group's record) and the fields of a territory's record that its decisions
// read.
#pragma once

#include "layout/layout.h"
#include "map/region_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

inline constexpr u32 AI_GROUP_COUNT = 240;
inline constexpr u32 AI_GROUP_RECORD_SIZE = 22;

namespace AiGroupRecord {
inline constexpr u32 region = 0;       // u32: the territory under the lead unit, -1 = none
inline constexpr u32 post_region = 4;  // u32: where the group is posted
inline constexpr u32 strength = 8;     // u32
inline constexpr u32 claim = 12;       // u32: the territory to take, 0 or -1 = none
inline constexpr u32 flags = 16;       // u8: ai_group_bound, ai_group_committed
inline constexpr u32 state = 17;       // u8: the job state
inline constexpr u32 wait_counter = 18;  // u8: turns found idle behind the front
inline constexpr u32 countdown = 19;   // u8
inline constexpr u32 active = 21;      // u8: non-zero while the group is a live group of side 1
}  // namespace AiGroupRecord

// Bits of `AiGroupRecord::flags`.
inline constexpr u8 ai_group_ready = 0x02;   // sent on a task of the region logic
inline constexpr u8 ai_group_errand = 0x04;  // cleared once the group point lies in no territory
inline constexpr u8 ai_group_bound = 0x08;
inline constexpr u8 ai_group_committed = 0x10;
inline constexpr u8 ai_group_driven = ai_group_bound | ai_group_committed;

// A record whose group has a unit, one with flags bits 3 and 4 both set,
// and one with both: the records the computer player's tasks take part in.
inline bool ai_group_live(CpuState& c, u32 record) { return recomp::rd8(c, record + AiGroupRecord::active) != 0; }
inline bool ai_group_bound_and_committed(CpuState& c, u32 record) {
  return (recomp::rd8(c, record + AiGroupRecord::flags) & ai_group_driven) == ai_group_driven;
}
inline bool ai_group_takes_part(CpuState& c, u32 record) {
  return ai_group_live(c, record) && ai_group_bound_and_committed(c, record);
}

// Job states of `AiGroupRecord::state`.
namespace AiGroupState {
inline constexpr u8 claim_assigned = 0;
inline constexpr u8 occupying = 1;
inline constexpr u8 gathering = 2;
inline constexpr u8 sent_in = 3;
inline constexpr u8 holding = 4;
inline constexpr u8 fetching_item = 5;
inline constexpr u8 sent_to_structure = 6;
inline constexpr u8 idle = 255;
}  // namespace AiGroupState

template <class L>
constexpr u32 ai_group_address(u32 index) {
  return L::ai_group_table + index * AI_GROUP_RECORD_SIZE;
}

template <class L>
constexpr u32 ai_region(u32 index) {
  return L::region_table + index * REGION_RECORD_SIZE;
}

// A guest pointer of -1 (or 0) for "none".
inline constexpr u32 ai_none = 0xFFFFFFFFu;

}  // namespace kolv
