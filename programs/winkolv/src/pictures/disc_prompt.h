// The DOS release's disc prompt: when the disc drive reports a device error,
// a panel asks the player to put the disc in, and the caller tries its file
// or directory operation again (EAX = 1) or reports the failure (EAX = 0).
#pragma once

#include "layout/layout.h"

namespace kolv {

void prompt_for_game_disc(CpuState& c);
void show_disc_prompt_panel(CpuState& c);
void save_and_set_prompt_pointer(CpuState& c);
void restore_pointer_shape(CpuState& c);
void redraw_disc_prompt_panel(CpuState& c);

}  // namespace kolv
