// The centred prompt line of the DOS release: a one-line text in the middle
// of the screen with its display time; and the prompt hook that does nothing.
#pragma once

#include "layout/layout.h"

namespace kolv {

void show_centred_prompt(CpuState& c);   // DOS only
void enter_pointer_mode_8(CpuState& c);  // DOS only

}  // namespace kolv
