// The link message layer between the game's link routines and the network
// layer: resetting the link bookkeeping, clearing a sender's per-player
// entries and framing outgoing link data.
#include "shell/shell.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;

namespace {
using L = Win;
constexpr u32 players = 4;
constexpr u32 link_record_count = 512;
constexpr u32 link_block_dwords = 4096;
}  // namespace

void link_reset_state(CpuState& c) {
  recomp::function_entry(c, L::link_reset_state);
  put(c, L::link_value_5e1840, 0);
  for (u32 i = 0; i < link_block_dwords; ++i) wr32(c, L::link_block + 4 * i, 0);
  put(c, L::link_word_5f1f40, 0);
  put(c, L::link_word_5ecf08, 0);
  put(c, L::link_word_575d1e, 0);
  for (u32 i = 0; i < link_record_count; ++i) {
    const u32 record = L::link_records + 8 * i;
    wr32(c, record, 0);
    wr16(c, record + 4, 0);
    wr16(c, record + 6, 0);
  }
  for (u32 table : {L::peer_dwords, L::peer_table_4, L::peer_table_3, L::peer_table_5})
    for (u32 i = 0; i < players; ++i) wr32(c, table + 4 * i, 0);
  wr32(c, L::peer_words, 0);
  wr32(c, L::peer_words + 4, 0);
  c.eax = c.ecx = c.edx = 0;
  recomp::guest_return(c);
}

// A peer's id outside the four per-player entries changes nothing: a
// message from the network must not write outside the tables.
void link_clear_peer_entries(CpuState& c) {
  recomp::function_entry(c, L::link_clear_peer_entries);
  const u32 header = stack_argument(c, 1);
  const u32 id = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i16>(rd16(c, header + 4))));
  if (id < players) {
    wr32(c, L::peer_dwords + 4 * id, 0);
    wr16(c, L::peer_words + 2 * id, 0);
  }
  c.eax = (id & 0xFFFF0000u) | 1;
  c.ecx = 0;
  recomp::guest_return(c);
}

void link_send_data(CpuState& c) {
  recomp::function_entry(c, L::link_send_data);
  GUEST_CALL_CDECL(c, L::link_send_data_message, return_point(L::link_send_data, 1), stack_argument(c, 1),
                   stack_argument(c, 2));
  recomp::guest_return(c);
}

void link_send_data_message(CpuState& c) {
  recomp::function_entry(c, L::link_send_data_message);
  const u32 data = stack_argument(c, 1), length = stack_argument(c, 2);
  wr16(c, L::link_out_header + 2, length);
  wr16(c, L::link_out_header, 3);
  // The byte goes in the low eight bits of a register whose upper bits are
  // whatever ECX held.
  const u32 player_byte = (c.ecx & 0xFFFFFF00u) | rd8(c, L::link_player_table);
  GUEST_CALL_CDECL(c, L::link_send_framed, return_point(L::link_send_data_message, 1), player_byte, data, length);
  recomp::guest_return(c);
}

void link_send_framed(CpuState& c) {
  recomp::function_entry(c, L::link_send_framed);
  const u32 player_byte = stack_argument(c, 1) & 0xFF, data = stack_argument(c, 2);
  const u32 length = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i16>(stack_argument(c, 3))));
  GUEST_CALL_CDECL(c, L::network_send_message, return_point(L::link_send_framed, 1), L::link_out_header, 6, data,
                   length, player_byte);
  recomp::guest_return(c);
}

}  // namespace kolv
