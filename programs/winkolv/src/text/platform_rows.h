// The Windows release's row movers of the movie player, the settings block
// copy, the saved-game slot summary, the link receive and the Control-key
// hotkeys.
#pragma once

#include "layout/layout.h"

namespace kolv {

void double_row_horizontally(CpuState& c);
void copy_row_320(CpuState& c);
void double_row_both_ways(CpuState& c);
void copy_paired_block(CpuState& c);
void read_save_slot_level(CpuState& c);
void receive_link_messages(CpuState& c);
void check_menu_keys(CpuState& c);

}  // namespace kolv
