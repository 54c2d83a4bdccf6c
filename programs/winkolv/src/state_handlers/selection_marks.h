// The selection marks of the battle view, drawn once per frame through the
// display driver's image and line slots.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Brackets around the selected object, or around the first member of every
// group listed with the selected object's group; else the blinking marker
// over the tracked object.
template <class L>
void draw_selection_marks(CpuState& c);
// EBP = the object: the four corner brackets around it in the colour of its
// player type, then that type's own routine. Keeps every register.
template <class L>
void draw_selection_brackets(CpuState& c);
// EBP = the object, AX, BX = a view point: AX, BX = the box's top-left
// corner, SI, DI = its width and height (ESI = EDI = 0 for a removed object).
template <class L>
void get_selection_box(CpuState& c);

}  // namespace kolv
