// The rating of an object type from the game's type data.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Offsets in the type data block.
inline constexpr u32 TYPE_SLOT_RECORD_SIZE = 44;
inline constexpr u32 OBJECT_TYPE_RECORDS_OFFSET = 18000;
inline constexpr u32 OBJECT_TYPE_RECORD_SIZE_FOR_RATING = 82;
inline constexpr u32 SLOT_CLASS_RECORDS_OFFSET = 22000;
inline constexpr u32 SLOT_CLASS_RECORD_SIZE = 42;
inline constexpr u32 OBJECT_TYPE_SLOT_COUNT = 21;
inline constexpr u32 object_type_slots = 28;  // 21 u16 slots in the type record, 0xFFFF = empty
inline constexpr u32 type_slot_class = 34;    // u8 in the slot record: its class record
inline constexpr u32 slot_class_strength_class = 1;  // u8 in the class record
inline constexpr u8 strength_weight_unused = 255;
inline constexpr u32 strength_multiplier = 10;  // byte of the second descriptor

template <class L> void rate_object_type(CpuState& c);
void rate_object_type_by_index(CpuState& c);

}  // namespace kolv
