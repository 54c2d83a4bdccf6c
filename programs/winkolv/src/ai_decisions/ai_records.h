// The computer player's record of a group (one per group, same index as the
// group's record) and the fields of a territory's record that its decisions
// read.
#pragma once

#include "layout/layout.h"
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

inline constexpr u8 ai_group_bound = 0x08;
inline constexpr u8 ai_group_committed = 0x10;

// Job states of `AiGroupRecord::state`.
inline constexpr u8 ai_state_claim_assigned = 0;
inline constexpr u8 ai_state_occupying = 1;
inline constexpr u8 ai_state_gathering = 2;
inline constexpr u8 ai_state_sent_in = 3;
inline constexpr u8 ai_state_holding = 4;
inline constexpr u8 ai_state_idle = 255;

inline constexpr u32 AI_REGION_COUNT = 64;
inline constexpr u32 AI_REGION_RECORD_SIZE = 30;

// Further fields of a territory's record (the owner is RegionRecord::owner).
namespace AiRegionField {
inline constexpr u32 left = 0;           // u16: bit 15 set (or 0 and below as a signed word) = not in use
inline constexpr u32 target_tile_x = 18;  // u8, tiles of 16 pixels
inline constexpr u32 target_tile_y = 19;
inline constexpr u32 flags24 = 24;        // bit 0, bit 1 (home territory)
inline constexpr u32 mark = 29;           // bit 0: marked
}  // namespace AiRegionField

template <class L>
constexpr u32 ai_group_address(u32 index) {
  return L::ai_group_table + index * AI_GROUP_RECORD_SIZE;
}

template <class L>
constexpr u32 ai_region(u32 index) {
  return L::region_table + index * AI_REGION_RECORD_SIZE;
}

// A guest pointer of -1 (or 0) for "none".
inline constexpr u32 ai_none = 0xFFFFFFFFu;

}  // namespace kolv
