// The lock-step of a linked game and the link routines around it: turn
// markers and the turn wait, the packet flush and the handshake, the
// out-of-sync alarm, the player count and ring resets, the side negotiation
// of a serial link and the receipt of a data block.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Turn markers on the link: bit 7 set, bit 6 the sender's seed bit of the
// turn, bits 0-5 the turn. Turns run 0x81..0xBB.
constexpr u8 link_first_turn = 0x81;
constexpr u8 link_turn_after_last = 0xBC;
constexpr u8 turn_marker_match_mask = 0xBF;
constexpr u8 turn_marker_seed_bit = 0x40;
constexpr u32 turn_marker_area_bytes = 128;
constexpr u32 link_players = 4;

template <class L> void wait_for_link_turn(CpuState& c);
template <class L> void count_turn_markers(CpuState& c);
template <class L> void find_turn_marker(CpuState& c);
template <class L> void clear_turn_markers(CpuState& c);
template <class L> void clear_player_turn_markers(CpuState& c);

template <class L> void flush_link_packet(CpuState& c);
template <class L> void send_link_handshake(CpuState& c);
template <class L> void discard_link_text(CpuState& c);

template <class L> void raise_out_of_sync_alarm(CpuState& c);
template <class L> void clear_core_work_block(CpuState& c);
template <class L> void open_core_screen_1(CpuState& c);
template <class L> void open_core_screen_reset(CpuState& c);
template <class L> void open_core_screen_0(CpuState& c);

template <class L> void set_link_player_count(CpuState& c);
void reset_link_ring(CpuState& c);          // DOS
void reset_link_pending_area(CpuState& c);  // Windows

void negotiate_link_sides(CpuState& c);     // DOS
void receive_link_block_bytes(CpuState& c);  // Windows

}  // namespace kolv
