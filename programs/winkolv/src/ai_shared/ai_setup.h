// The computer player's level set-up: the ring of territories around a
// territory, the reach search between territories' markers, the territory
// passes, the placing of the computer's units and the set-up itself.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The ring of territories two steps away and its visited set (DOS release).
void collect_region_ring(CpuState& c);
void clear_visited_regions(CpuState& c);
void mark_region_visited(CpuState& c);
void is_region_visited(CpuState& c);
inline constexpr u32 visited_region_slots = 64;
inline constexpr u32 ring_region_room = 64;
inline constexpr u32 visited_slot_free = 0xFFFFFFFFu;

template <class L> void find_reachable_region_marker(CpuState& c);
template <class L> void marker_region_differs(CpuState& c);
inline constexpr u32 reach_map_layer_size = 0x4000;
inline constexpr u32 reach_block_units = 1024;  // sixteen-byte units: one byte a cell
inline constexpr u32 reach_list_limit = 1000;
inline constexpr u32 reach_first_cell = 257;     // cells below it end the search
inline constexpr u32 reach_end_cell = 0x3F00;    // and so do cells from here on
inline constexpr u8 reach_region_marker_code = 35;

template <class L> void mark_region_contents(CpuState& c);
template <class L> void clear_region_countdowns(CpuState& c);
template <class L> void test_region_target_tiles(CpuState& c);

template <class L> void place_computer_units(CpuState& c);
inline constexpr u32 ai_placement_count = 26;
inline constexpr u32 ai_placement_record_size = 10;

template <class L> void set_up_computer_player(CpuState& c);
template <class L> void reset_ai_phase_countdown(CpuState& c);

}  // namespace kolv
