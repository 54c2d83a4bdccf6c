// The computer player's tick and the steps of its long pass that lie in this
// module: re-sending committed groups, the attack on the first intruder in a
// territory of side 1, and the check of the groups on structure tasks.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The computer player's record of a group: 240 records of 22 bytes, same
// index as the group's record.
inline constexpr u32 AI_GROUP_COUNT = 240;
inline constexpr u32 AI_GROUP_SIZE = 22;
namespace AiGroup {
inline constexpr u32 flags = 16;   // bit 4: committed by the budget pass
inline constexpr u32 state = 17;
inline constexpr u32 active = 21;
}  // namespace AiGroup
inline constexpr u8 ai_group_committed = 0x10;

// The territories: 64 records of 30 bytes.
inline constexpr u32 REGION_COUNT = 64;
inline constexpr u32 REGION_SIZE = 30;
namespace Region {
inline constexpr u32 owner = 8;
inline constexpr u32 threat = 9;        // compared with 32 by the intruder attack
inline constexpr u32 side_0_strength = 10;  // u16
inline constexpr u32 hold_timer = 22;   // u16
inline constexpr u32 flags24 = 24;
}  // namespace Region

template <class L> void run_computer_player_tick(CpuState& c);
template <class L> void reroute_committed_groups(CpuState& c);
template <class L> void check_structure_task_groups(CpuState& c);
template <class L> void attack_first_intruder(CpuState& c);
void attack_first_intruder_group_check(CpuState& c);

}  // namespace kolv
