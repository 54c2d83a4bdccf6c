// The link game's status tables: per player count, one row of three
// entries per side, each naming another player (bits 1-3) or empty (8),
// bit 7 marking it.
#pragma once

#include "layout/layout.h"

namespace kolv {

constexpr u8 link_entry_empty = 8;
constexpr u8 link_entry_marked = 0x80;
constexpr u32 link_row_entries = 3;

// The table of a set for the game's player count: 12 bytes (4 players),
// 9 (3 players) or 6 (any other count), laid one after the other.
template <class L>
u32 link_status_table(CpuState& c, u32 set) {
  const u16 players = get(c, L::player_count);
  if (players == 4) return set;
  if (players == 3) return set + 12;
  return set + 21;
}
// The rows that table holds.
template <class L>
u32 link_status_rows(CpuState& c) {
  const u16 players = get(c, L::player_count);
  return players == 4 || players == 3 ? players : 2;
}

template <class L> void mark_player_departed(CpuState& c);
void mark_player_departed_network_set(CpuState& c);  // Windows only

}  // namespace kolv
