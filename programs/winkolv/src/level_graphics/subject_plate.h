// The subject plate of the side panel: one of seven plate pictures chosen
// by the subject's two-character code, or the blank plate, drawn when the
// due plate differs from the one drawn last.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_subject_plate(CpuState& c);
template <class L> void draw_blank_subject_plate(CpuState& c);
// The DOS entry one byte into the plate routine's load of the graphics file.
void subject_plate_inside_load(CpuState& c);

// Tails of the plate copies that the game's tables list as entries: the
// moves left of a straight run, then the return.
template <const recomp::Routine& self, u32 moves>
void plate_copy_tail(CpuState& c);

}  // namespace kolv
