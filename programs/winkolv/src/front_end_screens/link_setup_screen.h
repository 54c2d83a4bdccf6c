// The DOS link set-up screen: its opening, its frame loop with the texts
// the peers send, the connect button's connection attempt and game start,
// the link settings sub-screens and the cancel. The screen's entry is one
// of the session code's labels; the session's body runs this function
// there and goes on where its result says.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 link_exit_peer_left = 27, link_exit_peer_stopped = 28, link_exit_player_left = 40;
inline constexpr u32 connect_start_wait_frames = 60;

// How the screen was left.
enum class LinkSetupEnd : u8 {
  link_exit,        // link_exit_code is set (27, 28, 34 or 40): on at session_link_exit
  peer_start,       // a peer's start text came: on at continue_game_start
  connect_start,    // the connect button while connected: on at continue_game_start_connected
  cancelled,        // the cancel button or a sub-screen's quit: on at front_end_flow
  escaped,          // Esc: link_setup_escape ran in the screen's place and made its return
  unwound,          // a call came back elsewhere on the guest stack
};

// The screen from its opening to its end. Entered with the screen's return
// address on top of the guest stack (which the Esc key's return takes).
LinkSetupEnd run_link_setup_screen_steps(CpuState& c);

}  // namespace kolv
