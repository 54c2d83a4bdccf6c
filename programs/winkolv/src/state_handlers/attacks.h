// Attacks of an object, both releases: the attack cycle, the shots it fires
// and the attacks along a line.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the attacker: a shot from its muzzle at the followed object or at a
// stored map point; the launch's CF (1 = nothing launched).
template <class L>
void fire_attack_shot(CpuState& c);
// The same from the attack offset, through the obstruction test at a stored
// map point (CF = 0 and no shot when nothing is there).
template <class L>
void attack_target_object(CpuState& c);
// EBP = the object: one step of its attack cycle.
template <class L>
void step_attack_cycle(CpuState& c);
// EBP = the attacker: an attack along the line to its aim point.
template <class L>
void launch_object_attack(CpuState& c);
template <class L>
void launch_aimed_object_attack(CpuState& c);

}  // namespace kolv
