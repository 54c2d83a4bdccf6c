// The side of the player at this machine and where the first view opens.
#pragma once

#include "layout/layout.h"

namespace kolv {

// This machine's link slot and the side byte of each slot (255 = no
// player); the two releases keep them under different names.
template <class L>
inline constexpr recomp::Global<u32> link_slot_index = L::is_dos ? L::link_index : L::local_player_id;
template <class L>
inline constexpr u32 link_slot_sides = L::is_dos ? L::link_slot_sides : L::sender_slot_table;

inline constexpr u32 object_slots_per_side = 60;

// Player type bytes 0..3, the local side from the slot's side byte and the
// side's first object slot; EDX:EAX the product, EBX 60.
template <class L>
void set_local_side_from_link_slot(CpuState& c);
// The camera a little above and left of the local side's start point.
template <class L>
void place_camera_at_start_point(CpuState& c);

}  // namespace kolv
