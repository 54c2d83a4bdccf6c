// Target checks: whether the target that an object's record names still
// exists and is an enemy that may be attacked, the target a group names,
// and the flags of an object's direction byte.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Fields of an object's record that name its target and its goal point.
namespace TargetNaming {
inline constexpr u32 tag = 80;    // tag (mode 1) or target word
inline constexpr u32 value = 82;  // value (mode 1) or the goal's x after `no_target_object`
inline constexpr u32 goal_y = 84;
}  // namespace TargetNaming

inline constexpr u32 object_direction = 57;    // 255 = none
inline constexpr u32 not_targetable = 165;     // non-zero: not to be targeted
inline constexpr u8 targetable = 4;            // side_flags: live and may be targeted
inline constexpr u8 pair_form_mode = 1;

template <class L> void test_object_direction(CpuState& c);
template <class L> void is_enemy_target(CpuState& c);
void resolve_group_target(CpuState& c);
void is_group_targeting_group(CpuState& c);

}  // namespace kolv
