// What the level set-up, entering play and the frame-loop top share.
#pragma once

#include "display_driver/driver.h"
#include "session_dos/body.h"

namespace kolv::dos_session {

// The render driver's page control (slot 20 of the active table).
inline constexpr u32 dos_page_control_slot = 20;
// The level's trigger slots, 24 bytes each.
inline constexpr u32 play_start_trigger_slots = 64;
// The number of tries at the saved game that the front end asked for.
inline constexpr u32 play_start_load_tries = 20;

}  // namespace kolv::dos_session

