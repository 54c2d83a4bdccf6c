// Blasts at a map item or at a point: the impact there, then the blast's
// damage to every object in a rectangle around it.
#pragma once

#include "layout/layout.h"

namespace kolv {

// AX, BX = the point, DL = the damage, the other registers as the impact
// takes them; every register comes back as it was.
template <class L> void blast_at_map_item(CpuState& c);
template <class L> void blast_at_point(CpuState& c);
// The common body the two jump to, with the registers the entry saved on
// the guest stack: AX, BX = the first corner, CX, DX = the second.
template <class L> void damage_objects_in_area(CpuState& c);
// EBP = a destroyed object of mode 1: the explosion sound, debris and the
// wreck of its kind; every register kept.
template <class L> void spawn_object_wreck(CpuState& c);

}  // namespace kolv
