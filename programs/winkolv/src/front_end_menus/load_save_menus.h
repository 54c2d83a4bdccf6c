// The load and save menus: the two screens of the front end that list the
// ten save slots, load the game saved in one of them or save the running
// game into one.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void load_game_screen(CpuState& c);
// The Windows release's entry inside the load screen's load of the
// description font.
void load_screen_inside_438000(CpuState& c);
template <class L>
void save_game_menu(CpuState& c);

}  // namespace kolv
