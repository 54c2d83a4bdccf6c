// The DOS session body: the processor-exception exits, the overlay sequences and the effects viewer.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> fault_exit_labels{};

}  // namespace kolv::dos_session
