// The status message line: a short text that scrolls into a small box at the
// left of the low-resolution display, one character at a time.
#pragma once

#include "layout/layout.h"

namespace kolv {

// ESI = the zero-terminated text; every register kept.
template <class L> void show_message_line(CpuState& c);
// Once per display frame while the line is active (DOS release only).
void draw_status_message_line(CpuState& c);

}  // namespace kolv
