// The sound menus that the main menu's fifth button opens: the music and
// sound-effects switches and volumes (and, in the Windows release, the
// random sounds), taken over on OK and put back on every other way out.
#pragma once

#include "layout/layout.h"

namespace kolv {

// CF=1: left by Esc or the cancel button; CF=0: the front end closes (OK,
// a confirmed quit box or an exit request). EAX and EDI are not kept.
void run_sound_menu_dos(CpuState& c);
void run_sound_menu_win(CpuState& c);

}  // namespace kolv
