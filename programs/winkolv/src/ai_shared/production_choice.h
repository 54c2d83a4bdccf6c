// The computer player's production: the list of object types a structure
// can produce, the pick from it by the sides' strengths, the choice of the
// class list for a side-1 structure's next product, and the site of a new
// structure in its builder's region.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The producible type list.
template <class L> void build_producible_type_list(CpuState& c);
template <class L> void bubble_last_type_entry(CpuState& c);
template <class L> void sort_type_list_by_cost(CpuState& c);
template <class L> void find_byte_in_class_list(CpuState& c);

// The pick from the list.
template <class L> void pick_type_main_list(CpuState& c);
template <class L> void pick_type_alt_list_1(CpuState& c);
template <class L> void pick_type_alt_list_2(CpuState& c);
template <class L> void pick_type_alt_list_3(CpuState& c);
void pick_type_by_strength_share(CpuState& c);  // Windows only

// The next product of a side-1 structure.
template <class L> void ai_choose_production_1(CpuState& c);
template <class L> void ai_choose_production_2(CpuState& c);
template <class L> void ai_choose_production_3(CpuState& c);

// The site of a new structure.
template <class L> void choose_structure_site(CpuState& c);
template <class L> void place_pending_structure(CpuState& c);

// Object types listed: 0-31; the development value reaches a level per 1000.
inline constexpr u32 PRODUCIBLE_TYPE_COUNT = 32;
inline constexpr u32 PRODUCTION_LEVEL_STEP = 1000;
// The longest class list searched; a list without its 255 ends there.
inline constexpr u32 CLASS_LIST_LIMIT = 256;
inline constexpr u8 class_list_end = 255;
// The pick from an empty list: no product.
inline constexpr u8 no_producible_type = 255;

// Bit 1 of a structure's +6: its first choice has been made.
inline constexpr u8 production_first_choice_made = 2;

}  // namespace kolv
