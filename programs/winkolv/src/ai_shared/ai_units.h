// The computer player's services for its units: their records, the region
// under a point, orders into a region and to attacks, and the call for help.
#pragma once

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "layout/layout.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

// The unit id list holds 99 entries and its terminator.
inline constexpr u32 ai_units_id_list_room = 99;
inline constexpr u8 ai_units_list_end = 255;

// Bits of the records the unit services test.
inline constexpr u8 ai_units_flag_listed = 0x01;      // AiGroupRecord::flags, cleared every frame
inline constexpr u8 ai_units_flag_unlisted = 0x10;    // AiGroupRecord::flags: never listed
inline constexpr u8 ai_units_asks_listing = 0x10;     // ObjectRecord +111
inline constexpr u32 ai_units_object_flags111 = 111;  // ObjectRecord +111
inline constexpr u8 ai_units_region_bit0 = 0x01;      // Region::flags24: orders go to map point 0
inline constexpr u8 ai_units_region_bit1 = 0x02;      // Region::flags24: orders go to map point 1

// A group's order target (two words) and the flag byte the region test reads.
inline constexpr u32 ai_units_group_target_x = 44;
inline constexpr u32 ai_units_group_target_y = 46;
inline constexpr u32 ai_units_group_flag61 = 61;

// Tags of target references.
inline constexpr u16 ai_units_group_reference_tag = 0xFB2E;   // -1234
inline constexpr u16 ai_units_object_reference_tag = 0xEF1F;  // -4321
inline constexpr u16 ai_units_no_target = 3456;

// The end of the region table (one record past the last), where a missed
// lookup leaves ESI, and the end of the computer player's group records.
template <class L>
constexpr u32 ai_units_region_table_end() {
  return L::region_table + REGION_COUNT * REGION_RECORD_SIZE;
}
template <class L>
constexpr u32 ai_units_group_table_end() {
  return L::ai_group_table + AI_GROUP_COUNT * AI_GROUP_RECORD_SIZE;
}

// Unit records.
template <class L> void get_ai_unit_record(CpuState& c);
template <class L> void ai_record_unit_on_side_one(CpuState& c);
template <class L> void ai_record_to_unit_record(CpuState& c);
template <class L> void refresh_ai_unit_records(CpuState& c);
template <class L> void bind_ai_record_to_region(CpuState& c);
template <class L> void reset_unit_id_list(CpuState& c);
template <class L> void add_unit_to_id_list(CpuState& c);

// Region lookup and region tests.
template <class L> void find_region_at_point(CpuState& c);
template <class L> void unit_region_flag_test(CpuState& c);
template <class L> void find_group_point_region(CpuState& c);

// Ordering a unit into a region.
template <class L> void order_unit_to_region(CpuState& c);
template <class L> void pick_free_spot_near_point(CpuState& c);
template <class L> void cell_claimed_by_ai_group(CpuState& c);

// The region of a group's target.
template <class L> void find_group_target_region(CpuState& c);

// Attack orders and the call for help.
template <class L> void order_unit_to_attack(CpuState& c);
template <class L> void scan_units_in_same_region(CpuState& c);

}  // namespace kolv
