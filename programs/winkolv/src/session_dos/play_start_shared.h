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

// A call through a slot of the active render-driver table from a piece: the
// flat-DS check at the call (an indirect call, six bytes before its return
// address), then the call.
#define PLAY_START_SLOT_CALL(c, k, return_address)                                              \
  do {                                                                                          \
    ::recomp::check_flat_ds((c), (return_address) - 6);                                         \
    GUEST_GO_ON_OR(::kolv::call_slot<L>((c), (k), (return_address)), ::recomp::body_leave);      \
  } while (0)

// A direct call from a helper of a piece that returns whether the piece goes on.
#define PLAY_START_CALL_OR_FALSE(c, callee, return_address)                   \
  do {                                                                        \
    ::recomp::check_flat_ds((c), (return_address) - 5);                       \
    GUEST_CALL_OR(c, callee, return_address, false);                          \
  } while (0)
