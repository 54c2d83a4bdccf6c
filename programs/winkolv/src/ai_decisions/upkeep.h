// The computer player's route upkeep and staffing of ranked regions, its
// item errands, the searches over territories and tiles, the level-start
// reset of the kind list, and the small services other code calls: the
// side comparison, the start-area test and the reminder notice.
#pragma once

#include "ai_decisions/ai_records.h"
#include "layout/layout.h"

namespace kolv {

// Route upkeep and staffing.
template <class L> void staff_scored_regions(CpuState& c);
template <class L> void end_ai_moves_in_side_one_regions(CpuState& c);
void end_ai_moves_reroute_entry(CpuState& c);  // Windows only
template <class L> void reroute_unit_to_group_point(CpuState& c);

// Map items.
template <class L> void send_unit_to_nearest_item(CpuState& c);
template <class L> void clear_map_item_marks_in_region(CpuState& c);

// Searches.
template <class L> void find_terrain_tile_in_region(CpuState& c);
void find_nearest_neighbour_region(CpuState& c);  // DOS only
void find_terrain_tile_row_step(CpuState& c);      // DOS only

// Level start.
template <class L> void reset_kind_table_and_scan(CpuState& c);
void reset_kind_table_copy_entry(CpuState& c);  // Windows only

// Services for other code.
template <class L> void compare_object_sides(CpuState& c);
template <class L> void post_reminder_notice(CpuState& c);
template <class L> void point_in_live_start_area(CpuState& c);

// The twelve map-item descriptors of the computer player's item errands, as
// offsets from the descriptor table, in the order the game compares them.
// Bit of an object's flags at +135: the object is on a computer-player route.
inline constexpr u8 object_on_ai_route = 4;

inline constexpr u32 ERRAND_ITEM_OFFSETS[] = {200, 625, 725, 775, 525, 550, 575, 600, 825, 875, 925, 125};


}  // namespace kolv
