// The tick values of a linked game and the size of a player's message ring,
// which the link messages and the link state both use.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The ticks of a linked game run 129..187; tick t's slot is t - 129.
inline constexpr u8 link_first_tick = 129;
inline constexpr u8 link_last_tick = 187;
inline constexpr u32 link_message_ring_bytes = 256;

}  // namespace kolv
