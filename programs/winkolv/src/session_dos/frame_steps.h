// The DOS session body: the frame step wrapper and the frame's steps.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> frame_step_labels{};

}  // namespace kolv::dos_session
