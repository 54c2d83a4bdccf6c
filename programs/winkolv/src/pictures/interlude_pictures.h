// The interlude pictures that the session shows between levels in its
// automatic mode, and the DOS disc prompt's picture, decoded from memory.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void show_interlude_pictures(CpuState& c);
void show_disc_prompt_picture(CpuState& c);  // DOS only

}  // namespace kolv
