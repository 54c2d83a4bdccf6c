// The DOS session body: the front end's picture, slot-list and link set-up screens and the link handshakes.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> link_screen_labels{};

}  // namespace kolv::dos_session
