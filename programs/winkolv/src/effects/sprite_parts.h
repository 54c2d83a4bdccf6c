// Parts of an object's composite picture: the player-zone clip of a part
// and the parts of an item the object carries.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Clip modes remembered for the further parts of one object.
namespace zone_clip {
inline constexpr u8 none = 0;
inline constexpr u8 upper = 4;
inline constexpr u8 lower = 8;
}  // namespace zone_clip

// The bytes of an object's attached record read for its item.
namespace AttachedItem {
inline constexpr u32 image = 4;  // 255: nothing to draw
inline constexpr u32 index = 21;
inline constexpr u32 stage = 25;  // 255: one part
}  // namespace AttachedItem

template <class L> void clip_part_to_player_zones(CpuState& c);
template <class L> void apply_player_zone_clip(CpuState& c);
template <class L> void add_attached_item_parts(CpuState& c);
template <class L> void place_attached_item_part(CpuState& c);
template <class L> void place_attached_item_part_by_stage(CpuState& c);

}  // namespace kolv
