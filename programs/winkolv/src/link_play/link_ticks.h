// The tick values of a linked game and the size of a message ring, shared by
// the link messages and the link state.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The ticks of a linked game run through the 59 values 129..187.
inline constexpr u8 link_first_tick = 129;
inline constexpr u8 link_last_tick = 187;
inline constexpr u32 link_message_ring_bytes = 256;

}  // namespace kolv
