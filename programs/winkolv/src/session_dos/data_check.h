// The DOS session's check that the game's data archive can be opened.
#pragma once

#include "layout/layout.h"

namespace kolv {

// No register arguments; every general register kept. Returns only when the
// archive opens; otherwise the game leaves to DOS with the data-error reason.
void check_data_file(CpuState& c);

}  // namespace kolv
