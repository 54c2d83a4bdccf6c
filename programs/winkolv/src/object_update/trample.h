// Trampling and scattering nearby enemies, and giving way to a passing
// object.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void trample_and_scatter_enemies(CpuState& c);
template <class L> void try_group_give_way(CpuState& c);
template <class L> void give_way_to_object(CpuState& c);

}  // namespace kolv
