// The DOS front end's slot chooser: a modal dialog that picks one of the
// ten save slots, or one of the game's levels, four rows at a time.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void select_first_used_slot(CpuState& c);
void copy_level_list_tables(CpuState& c);   // DOS only
void run_slot_chooser(CpuState& c);         // DOS only
void draw_slot_chooser_frame(CpuState& c);  // DOS only
void draw_slot_chooser_list(CpuState& c);   // DOS only
void draw_chooser_text(CpuState& c);        // DOS only
void draw_chooser_char(CpuState& c);        // DOS only

}  // namespace kolv
