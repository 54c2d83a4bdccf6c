// The DOS session body: the front-end controller and the level start.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> front_end_labels{};

}  // namespace kolv::dos_session
