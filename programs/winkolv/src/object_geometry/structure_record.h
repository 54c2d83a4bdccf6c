// The layout of a structure's record, of its type's record and of the
// records a structure and a map area lead to.
#pragma once

#include "layout/layout.h"
#include "map/region_record.h"

namespace kolv {

inline constexpr u32 STRUCTURE_COUNT = 35;
inline constexpr u32 STRUCTURE_RECORD_SIZE = 80;
inline constexpr u8 free_structure = 255;

namespace StructureRecord {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 type_index = 4;  // 255 = free slot
inline constexpr u32 ai_skip = 5;     // 1: the computer player's searches pass it by
inline constexpr u32 flags6 = 6;      // bit 2 cleared when a target link is released
inline constexpr u32 producing = 7;   // object type in production, 255 = none
inline constexpr u32 production_word = 8;
inline constexpr u32 work_byte10 = 10;
inline constexpr u32 value = 12;          // s32, 1000 per step of the requirements
inline constexpr u32 work_bytes17 = 17;   // five bytes
inline constexpr u32 impact_marks = 22;   // the impact-mark list the work routine reads
inline constexpr u32 full_condition = 26; // also the work target of a site
inline constexpr u32 active = 28;         // current condition; 0 = inactive
inline constexpr u32 region = 30;         // pointer to its region record
inline constexpr u32 work_left = 34;      // production work still to do
inline constexpr u32 progress = 42;
inline constexpr u32 site_descriptor = 46;  // its site animation's descriptor
inline constexpr u32 work_byte51 = 51;
inline constexpr u32 work_word52 = 52;
inline constexpr u32 body_height = 56;    // pixels
inline constexpr u32 work_counter = 57;   // u16
inline constexpr u32 impact_mark_list = 60;
// Four object types waiting, 255 = empty; +75 is the head. The information
// panel doesn't follow a structure without one.
inline constexpr u32 waiting = 75;
}  // namespace StructureRecord

inline constexpr u32 STRUCTURE_TYPE_RECORD_SIZE = 74;

namespace StructureTypeRecord {
inline constexpr u32 full_body = 4;  // 0: the lowest two tile rows are the front, not the body
inline constexpr u32 width = 48;     // tiles
inline constexpr u32 height = 49;    // tiles
inline constexpr u32 setup_routine = 54;  // code address of the type's own set-up
inline constexpr u32 anchor_dx = 50;
inline constexpr u32 anchor_dy = 51;
inline constexpr u32 entrance_x = 52;
inline constexpr u32 entrance_y = 53;
}  // namespace StructureTypeRecord


namespace MapAreaRecord {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 width = 4;
inline constexpr u32 height = 6;
inline constexpr u32 work_counter = 8;
inline constexpr u32 work_target = 10;
inline constexpr u32 aim = 12;    // 0: aim 8 pixels left and lower; also the orientation of its segments (0 = a row)
inline constexpr u32 flags = 15;  // bit 2 cleared when a target link is released
inline constexpr u32 segments = 16;  // segment slots placed for it
}  // namespace MapAreaRecord

// The owner side byte of the region a structure stands in.
inline u8 structure_owner(CpuState& c, u32 structure) {
  return recomp::rd8(c, recomp::rd32(c, structure + StructureRecord::region) + Region::owner);
}

template <class L>
constexpr u32 structure_record(u32 index) {
  return L::structure_records + index * STRUCTURE_RECORD_SIZE;
}

// A structure type's record: the index times the record size formed as an
// 8-bit by 8-bit product into 16 bits.
template <class L>
constexpr u32 structure_type_record(u8 type) {
  return L::structure_type_table + static_cast<u16>(type * STRUCTURE_TYPE_RECORD_SIZE);
}

}  // namespace kolv
