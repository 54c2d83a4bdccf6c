// The DOS session body: the start-up, the timing run, the restart point and the intro.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> startup_labels{};

}  // namespace kolv::dos_session
