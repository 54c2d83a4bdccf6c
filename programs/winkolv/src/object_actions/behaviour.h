// The behaviour of an armed object: start-up delay, target search, turning,
// aiming and firing, and the ordered action.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Fields of an object's record that the behaviour uses.
namespace BehaviourFields {
inline constexpr u32 accuracy = 2;
inline constexpr u32 range = 4;
inline constexpr u32 aim_direction = 52;
inline constexpr u32 step_counter = 60;
inline constexpr u32 search_delay = 61;
inline constexpr u32 facing_words = 66;  // three words: aim x, aim y, target (0xFFFF = none)
inline constexpr u32 attack_point_x = 104;
inline constexpr u32 attack_point_y = 106;
inline constexpr u32 scan_direction = 116;
inline constexpr u32 attack_parameter = 117;
inline constexpr u32 attack_value = 118;
inline constexpr u32 fire_delay = 120;
inline constexpr u32 behaviour_delay = 129;  // u16, 0xFFFF = off
}  // namespace BehaviourFields

inline constexpr u16 behaviour_delay_off = 0xFFFF;
inline constexpr u16 behaviour_delay_end = 7;

template <class L> void run_object_behaviour(CpuState& c);
template <class L> void fire_at_handed_record(CpuState& c);
template <class L> void test_ordered_action_lost(CpuState& c);

template <class L> void step_attack_frames(CpuState& c);
template <class L> void step_strike_frames(CpuState& c);
template <class L> void step_muzzle_shot_frames(CpuState& c);
template <class L> void step_attack_shot_frames(CpuState& c);
template <class L> void step_marked_shot_frames(CpuState& c);
template <class L> void fire_effect_at_target(CpuState& c);
template <class L> void fire_attack_at_target(CpuState& c);
template <class L> void fire_marked_effect_at_target(CpuState& c);
template <class L> void fire_shot_from_muzzle(CpuState& c);

}  // namespace kolv
