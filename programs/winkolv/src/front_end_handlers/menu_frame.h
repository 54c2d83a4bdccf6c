// The frame of the front-end screens: header panel, title and the two bottom
// buttons, and the DOS release's second drawing of the two buttons.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void draw_menu_highlight(CpuState& c);
void draw_dialog_buttons_alt(CpuState& c);

}  // namespace kolv
