// The typing of a save slot's description and its blinking cursor.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void edit_slot_description_key(CpuState& c);
template <class L>
void draw_text_cursor(CpuState& c);

}  // namespace kolv
