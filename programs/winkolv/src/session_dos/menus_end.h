// The DOS session body: the in-game menus, the pause and quit screens and the level end.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 0> menu_labels{};

}  // namespace kolv::dos_session
