// What an object does about its order: a map point, a group or one object.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Outcomes of the point phase in `action_result`.
inline constexpr u8 action_nothing = 0;
inline constexpr u8 action_flagged_area = 1;
inline constexpr u8 action_structure = 2;
inline constexpr u8 action_structure_at_probe = 3;
inline constexpr u8 action_refused = 255;

// Kind 38's structure pointer holds this marker instead of a structure.
inline constexpr u32 marked_item_marker = 8324;
inline constexpr u8 accuracy_raise_hold = 170;

template <class L> void update_object_action(CpuState& c);
template <class L> void add_centre_offset(CpuState& c);
template <class L> void finish_object_action(CpuState& c);
template <class L> void check_target_in_weapon_range(CpuState& c);
template <class L> void award_group_accuracy(CpuState& c);
template <class L> void update_object_engagement(CpuState& c);
void update_object_engagement_stand_in(CpuState& c);

}  // namespace kolv
