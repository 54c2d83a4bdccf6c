// The Windows release's glue between the game's link code and its network
// layer: the send of a link message, the start of a joined network game
// (slot sides, send flags, the players' names by side, the opening status
// text) and two accessors of the link code.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr unsigned link_slot_count = 4;
inline constexpr u8 no_player_side = 255, no_sending = 255;
inline constexpr unsigned link_name_length = 6;

// ESI = bytes, CX = count; all registers kept, CF = 0.
void send_network_link_bytes(CpuState& c);
// All registers kept, CF = 0.
void start_network_link_game(CpuState& c);
// ESI = table of four text addresses; each text cut to six characters.
void shorten_link_names(CpuState& c);
// EAX = this machine's link slot.
void get_link_slot_index(CpuState& c);
// EAX = slot: nothing more is sent to it.
void drop_link_slot(CpuState& c);

}  // namespace kolv
