// The object-type data block: part records (44 bytes) from +0, type records
// (82 bytes) from +18000, detail records (42 bytes) from +22000, reached
// through one pointer.
#pragma once

#include "layout/layout.h"
#include "object_geometry/structure_record.h"

namespace kolv {

inline constexpr u32 PART_RECORD_SIZE = 44;
inline constexpr u32 TYPE_RECORDS_OFFSET = 18000;
inline constexpr u32 TYPE_RECORD_SIZE = 82;
inline constexpr u32 DETAIL_RECORDS_OFFSET = 22000;
inline constexpr u32 DETAIL_RECORD_SIZE = 42;
inline constexpr u8 no_type = 255;

namespace ObjectTypeRecord {
inline constexpr u32 defined = 0;  // 0 = no type at this index
inline constexpr u32 name = 2;
inline constexpr u32 part_list = 28;  // 21 words; 0xFFFF = empty; the first is the main part
inline constexpr u32 threshold_type1 = 73;   // thousands of structure value; 0 = never
inline constexpr u32 threshold_other = 74;
inline constexpr u32 threshold_type2 = 75;
}  // namespace ObjectTypeRecord

namespace ObjectPartRecord {
inline constexpr u32 detail = 34;
inline constexpr u32 picture = 35;
}  // namespace ObjectPartRecord

namespace PartDetailRecord {
inline constexpr u32 type_class = 1;
}  // namespace PartDetailRecord

// The record of type `t`, as the game forms it: the 16-bit product of the
// index and the record size.
template <class L>
u32 type_record_address(CpuState& c, u8 t) {
  return recomp::get(c, L::object_type_data) + TYPE_RECORDS_OFFSET + static_cast<u16>(t * TYPE_RECORD_SIZE);
}

// The class of the type whose record is at `type_record`: its main part's
// detail record's class byte (both products 16-bit).
template <class L>
u8 type_record_class(CpuState& c, u32 type_record) {
  const u32 block = recomp::get(c, L::object_type_data);
  const u8 part = recomp::rd8(c, type_record + ObjectTypeRecord::part_list);
  const u8 detail = recomp::rd8(c, block + static_cast<u16>(part * PART_RECORD_SIZE) + ObjectPartRecord::detail);
  return recomp::rd8(c, block + DETAIL_RECORDS_OFFSET + static_cast<u16>(detail * DETAIL_RECORD_SIZE) +
                            PartDetailRecord::type_class);
}

}  // namespace kolv
