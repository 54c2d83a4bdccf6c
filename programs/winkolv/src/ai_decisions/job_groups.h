// The computer player's job groups: the candidates for a territory, the
// dispatch of the chosen groups, the gathered-strength check, the region
// pass of one group, the structure orders in contested claims and the DOS
// release's push of a unit into the next territory.
#pragma once

#include "ai_decisions/ai_records.h"
#include "layout/layout.h"
#include "object_geometry/structure_record.h"

namespace kolv {

// The group records' layout (AI_GROUP_COUNT, AiGroupRecord) is in ai_records.h.
inline constexpr u8 ai_group_bit3 = 0x08;
inline constexpr u8 ai_group_bit4 = 0x10;
inline constexpr u8 ai_group_busy = 0x04;  // bit 2

// The job cycle's states.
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

inline constexpr u32 REGION_COUNT = 64;
inline constexpr u32 REGION_RECORD_SIZE = 30;
namespace RegionRecord {
inline constexpr u32 left = 0;           // 0xFFFF = not in use
inline constexpr u32 side_strength = 10; // four u16, side 0 first
inline constexpr u32 target_tile_x = 18;
inline constexpr u32 target_tile_y = 19;
inline constexpr u32 hold_timer = 22;    // u16
inline constexpr u32 flags24 = 24;
inline constexpr u32 worth = 25;         // s32, unaligned
}  // namespace RegionRecord
inline constexpr u8 region_flag_bit0 = 0x01;
inline constexpr u8 region_home = 0x02;        // bit 1: sends to side 1's home point
inline constexpr u8 region_no_mode_one = 0x20; // bit 5
inline constexpr u8 region_valued_units = 0x40; // bit 6

inline constexpr u32 AI_JOB_ENTRY_SIZE = 8;
inline constexpr u32 AI_JOB_CAPACITY = 240;
inline constexpr u32 NEIGHBOUR_LIST_CAPACITY = 64;

template <class L> void check_ai_job_units(CpuState& c);
template <class L> void dispatch_ai_jobs(CpuState& c);
template <class L> void call_neighbour_units_to_region(CpuState& c);
template <class L> void gathered_strength_sufficient(CpuState& c);
template <class L> void computer_player_region_pass(CpuState& c);
template <class L> void send_units_to_region_structures(CpuState& c);
template <class L> void send_unit_to_structure(CpuState& c);
void send_unit_to_structure_any_size(CpuState& c);
void advance_unit_to_next_region(CpuState& c);
void find_nearest_open_region(CpuState& c);
void get_region_worth(CpuState& c);

}  // namespace kolv
