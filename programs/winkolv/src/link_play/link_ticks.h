// The tick values and the message ring size that the link stream's senders
// and its receive rings share.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Ticks run through the 59 values 129..187; tick t's slot is t - 129.
inline constexpr u8 link_first_tick = 0x81;
inline constexpr u8 link_last_tick = 0xBB;
// Bytes of a player's message ring.
inline constexpr u32 link_message_ring_bytes = 256;

}  // namespace kolv
