// The DOS session body: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> frame_key_labels{};

}  // namespace kolv::dos_session
