// The main front-end menu that the session opens over the running game.
#pragma once

#include "layout/layout.h"

namespace kolv {

// CF=0 when the menu was closed, CF=1 when quitting was confirmed; every
// general register kept.
template <class L> void run_main_menu(CpuState& c);

}  // namespace kolv
