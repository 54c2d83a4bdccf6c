// The DOS session body: the level set-up, entering play and the per-side end tests.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> play_start_labels{};

}  // namespace kolv::dos_session
