// Linked games: starting in step, waiting for another player, leaving and
// quitting, and the level start's synchronisation of the machines.
#pragma once

#include "layout/layout.h"

namespace kolv {

void check_quit_and_link(CpuState& c);
void check_link_leave_or_quit(CpuState& c);
void send_leave_reply(CpuState& c);
void send_leave_reply_and_end(CpuState& c);
void send_quit_reply(CpuState& c);
void leave_linked_game(CpuState& c);
void quit_linked_game(CpuState& c);
void sync_linked_game_start(CpuState& c);
void wait_for_other_side(CpuState& c);

void wait_frames_and_sync_link_start(CpuState& c);
void agree_link_level_data(CpuState& c);
void read_checked_block(CpuState& c);

}  // namespace kolv
