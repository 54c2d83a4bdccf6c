// The pause and the link menu, which the link module calls when it carries
// out the special orders 0xFA and 0xF9.
#pragma once

#include "layout/layout.h"

namespace kolv {

void pause_game(CpuState& c);
void show_link_menu(CpuState& c);

}  // namespace kolv
