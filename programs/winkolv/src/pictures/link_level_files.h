// The level data of a linked game sent over the link (Windows release): the
// machine that chose the level sends its six level data blocks, the other
// receives them, and both write them as the data files of level 0.
#pragma once

#include "layout/layout.h"

namespace kolv {

void send_link_level_files(CpuState& c);
void receive_link_level_files(CpuState& c);
void send_link_block(CpuState& c);
void transfer_link_block(CpuState& c);
void send_block_in_pieces(CpuState& c);
void send_block_in_packed_pieces(CpuState& c);
void send_packed_link_message(CpuState& c);
void show_link_transfer_progress(CpuState& c);
void draw_link_progress_panel(CpuState& c);

}  // namespace kolv
