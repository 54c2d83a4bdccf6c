// The two-button panel's files: the panel data and its full-screen picture,
// read once at start-up from the entries of the game's language.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void load_two_button_panel_files(CpuState& c);

}  // namespace kolv
