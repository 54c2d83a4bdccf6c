// The box every row of a launcher screen stands on, in the style's look;
// the selected row's box is marked.
#pragma once

#include "host/launcher/launcher_window.h"

namespace recomp {

// Plain: a flat box, the selected one outlined. Metal: a bevelled plate, the
// selected one outlined around it. Iron: a weathered plate, the selected one
// outlined twice with a pointer to its left.
void draw_launcher_box(const LauncherWindow& window, const sdl3::FRect& rect, bool selected);

}  // namespace recomp
