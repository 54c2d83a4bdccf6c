// The object-type data block and the level's type list: the loader, the
// list fill and the evaluation of every entry's best part.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The object-type data block's size, as the loader clears and checks it.
inline constexpr u32 OBJECT_TYPE_BLOCK_SIZE = 25000;
// The type list: 240 entries in two halves of 120; 255 = empty.
inline constexpr u32 TYPE_LIST_ENTRIES = 240;
inline constexpr u32 TYPE_LIST_HALF = 120;
inline constexpr u8 EMPTY_TYPE_ENTRY = 255;
// The rows of the grade table after the grades: cleared bytes, part counts
// and 5-byte summaries.
inline constexpr u32 GRADE_CLEARED_ROW = 240;
inline constexpr u32 GRADE_COUNT_ROW = 480;
inline constexpr u32 GRADE_SUMMARY_ROW = 720;
inline constexpr u32 TYPE_SUMMARY_SIZE = 5;
// The level record's 12 offered types.
inline constexpr u32 LEVEL_RECORD_SIZE = 240;
inline constexpr u32 LEVEL_OFFERED_TYPES = 0x55;
inline constexpr u32 OFFERED_TYPE_COUNT = 12;

template <class L>
void load_object_type_data(CpuState& c);
template <class L>
void load_level_type_list(CpuState& c);
template <class L>
void evaluate_type_list(CpuState& c);
template <class L>
void find_best_type_part(CpuState& c);
template <class L>
void store_type_summary(CpuState& c);
template <class L>
void count_type_part_slots(CpuState& c);

}  // namespace kolv
