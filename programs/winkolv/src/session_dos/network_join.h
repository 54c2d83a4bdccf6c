// The DOS release's join of a network game: the machines announce
// themselves until the network driver knows one per player, exchange their
// present status with a proposed choice of sides, and once every player is
// present fix this machine's side and the side table.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The 22-byte header of the join's packets; each is followed by a 22-byte
// body: the player's name (5 characters and a 0), then the sender's 16-byte
// network address.
namespace join_packet {
constexpr u32 kind = 4;
constexpr u32 body_length = 6;
constexpr u32 player_count = 8;
constexpr u32 game_number = 10;
constexpr u32 node = 12;
constexpr u32 side_permutation = 14;
constexpr u32 size = 22;
constexpr u32 name_length = 5;
constexpr u32 address = 6;
constexpr u32 address_size = 16;
constexpr u16 hello = 1;
constexpr u16 cancel = 2;
constexpr u16 start = 3;
constexpr u16 present = 4;
}  // namespace join_packet

// The player records and the side slots are one per node.
constexpr u32 join_node_slots = 4;
constexpr u32 join_player_record_size = 6;
constexpr u32 join_pass_limit = 10000;

// CF clear: every player is present and the sides are fixed; CF set: the
// join failed or was cancelled. The "0" key leaves for the session's
// restart point instead of returning.
void join_network_session_dos(CpuState& c);

}  // namespace kolv
