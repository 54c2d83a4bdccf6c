// The DOS slot store screen, which moves a temporary slot file into its
// final slot file, and the front end's two request handlers.
#pragma once

#include "layout/layout.h"

namespace kolv {

void run_slot_store_screen(CpuState& c);     // DOS only
void move_game_file_into_slot(CpuState& c);  // DOS only
template <class L> void set_menu_request_if_clear(CpuState& c);
template <class L> void arm_menu_key_flag(CpuState& c);

}  // namespace kolv
