// The reload of a temporary save slot: the game kept in the slot is loaded
// and the level brought back to a playable state, with the event log set
// to play back for a given span of game time.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void reload_temporary_slot(CpuState& c);

}  // namespace kolv
