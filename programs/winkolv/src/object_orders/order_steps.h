// The steps that move an object towards its target, keep its target
// honest, and hand a group's order to its members.
#pragma once

#include "core_services/object_record.h"
#include "layout/layout.h"

namespace kolv {

// Further fields of an object's record that these steps use.
namespace OrderFields {
inline constexpr u32 reach_limit = 4;        // quarter tiles
inline constexpr u32 step_word = 72;
inline constexpr u32 moving_on_order = 95;
inline constexpr u32 action_countdown = 102;
inline constexpr u32 flags111 = 111;
inline constexpr u32 weapon_range = 113;     // units of 7 pixels for the goal checks
}  // namespace OrderFields

inline constexpr u8 target_check_pending = 0x80;  // flags103
inline constexpr u8 replan_group_route = 0x10;    // flags111
inline constexpr u8 moving_on_an_order = 0x80;    // flags111
inline constexpr u32 path_node_size = 8;
inline constexpr u32 searched_path_nodes = 4800;

template <class L> void move_object_towards_point(CpuState& c);
template <class L> void validate_target_and_retarget(CpuState& c);
template <class L> void check_goal_in_range_and_sight(CpuState& c);
template <class L> void drop_target_out_of_reach(CpuState& c);
template <class L> void halt_object_in_state_8(CpuState& c);
template <class L> void face_saved_point_in_state_49(CpuState& c);
template <class L> void find_group_member_by_state(CpuState& c);
template <class L> void find_first_group_member(CpuState& c);
template <class L> void hand_group_order_to_members(CpuState& c);
template <class L> void run_object_order(CpuState& c);
template <class L> void turn_to_target_object(CpuState& c);
template <class L> void check_target_in_range(CpuState& c);
template <class L> void set_group_timer_75(CpuState& c);
template <class L> void compute_direction_to_object(CpuState& c);
template <class L> void engage_enemy_object(CpuState& c);

}  // namespace kolv
