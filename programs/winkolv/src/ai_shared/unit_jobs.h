// The computer player's work units and reinforcements: the lists of units
// short of their value and of free units of kind 36, the jobs they are sent
// to at structures, map areas and map point 0, and the help sent to
// threatened territories.
#pragma once

#include "layout/layout.h"

namespace kolv {

// An entry of the unit lists: the unit's AiGroupRecord and its position
// when it was listed.
namespace FreeUnitEntry {
inline constexpr u32 ai_record = 0;
inline constexpr u32 x = 4;  // u16
inline constexpr u32 y = 6;  // u16
}  // namespace FreeUnitEntry
inline constexpr u32 FREE_UNIT_ENTRY_SIZE = 8;

// The room of the lists: the units beyond it are not listed.
inline constexpr u32 FREE_UNIT_ROOM = 16;
inline constexpr u32 BELOW_HALF_UNIT_ROOM = 32;
inline constexpr u32 TYPE0_STRUCTURE_ROOM = 33;
inline constexpr u32 INACTIVE_STRUCTURE_SLOTS = 35;
// The unit id list's room for entries (a terminator follows them).
inline constexpr u32 UNIT_ID_LIST_ENTRIES = 99;
inline constexpr u32 BORDERING_REGION_ROOM = 64;

// Task codes (`AiGroupRecord::state`) that the work steps give.
inline constexpr u8 unit_job_sent_to_map_point = 8;
inline constexpr u8 unit_job_working = 9;
inline constexpr u8 unit_job_type0_structure = 11;

// The kinds of the work units.
inline constexpr u8 unit_job_kind_36 = 36;
inline constexpr u8 unit_job_kind_38 = 38;

// The point near map point 0 that the units are sent to.
inline constexpr u16 map_point0_offset_x = 80;
inline constexpr u16 map_point0_offset_y = 200;

template <class L> void list_below_half_units(CpuState& c);
template <class L> void list_type0_structures(CpuState& c);
template <class L> void send_units_to_type0_structures(CpuState& c);
template <class L> void order_unit_to_structure_point(CpuState& c);
template <class L> void send_kind36_38_units_to_map_point(CpuState& c);
template <class L> void list_free_kind36_units(CpuState& c);
template <class L> void send_units_to_inactive_structures(CpuState& c);
template <class L> void order_unit_to_structure(CpuState& c);
template <class L> void send_units_to_map_areas(CpuState& c);
template <class L> void order_unit_to_map_area(CpuState& c);
template <class L> void send_spare_group(CpuState& c);
template <class L> void withdraw_region_groups(CpuState& c);
template <class L> void reinforce_intruded_regions(CpuState& c);
template <class L> void reinforce_region(CpuState& c);
template <class L> void reinforce_from_any_region(CpuState& c);

}  // namespace kolv
