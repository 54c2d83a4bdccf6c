// The local side's row of the alliance marker tables (Windows release):
// which table the session's player count picks, and the marker encoding.
#pragma once

#include "layout/layout.h"

namespace kolv {

constexpr u8 alliance_slot_none = 0xFF;   // also "no ally" in the relation table
constexpr u8 alliance_marker_mark = 0x80;
constexpr u8 alliance_no_marker = 8;
constexpr u32 alliance_row_bytes = 3;

struct AllianceTable {
  u32 address;  // 0: the two-player table, where the caller does nothing
};

// The table for four or three players, or the two-player table for any
// other count (0 unless `with_two_players`).
inline AllianceTable alliance_table(CpuState& c, bool with_two_players) {
  switch (get(c, Win::session_player_count)) {
    case 4: return {Win::alliance_marker_tables};
    case 3: return {Win::alliance_markers_three_players};
    default: return {with_two_players ? Win::alliance_markers_two_players : 0u};
  }
}

// 3 * the local side, summed in a byte as the game does.
inline u8 alliance_row_start(CpuState& c) {
  const u8 side = get(c, Win::local_player_side);
  return static_cast<u8>(side + side + side);
}

inline u32 alliance_row(CpuState& c, AllianceTable table) { return table.address + alliance_row_start(c); }

}  // namespace kolv
