// The save-slot list's texts: the ten slot headers read into the front
// end's tables, the slot files made readable, and the text of the list
// entry under the cursor.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void read_slot_headers(CpuState& c);
template <class L>
void read_alt_slot_headers(CpuState& c);
template <class L>
void prepare_save_slots(CpuState& c);
template <class L>
void fetch_list_entry_text(CpuState& c);
template <class L>
void fetch_alt_slot_text(CpuState& c);

}  // namespace kolv
