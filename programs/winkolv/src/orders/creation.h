// Object creation: the starting objects of a level, the objects of a slot or
// a request, the members of an object type, their placement points, records,
// class set-up and queued records.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The object data block: member templates (44 bytes) from +0, object types
// (82 bytes) from +18000, class descriptors (42 bytes) from +22000.
inline constexpr u32 MEMBER_TEMPLATE_SIZE = 44;
inline constexpr u32 OBJECT_TYPES_OFFSET = 18000;
inline constexpr u32 OBJECT_TYPE_SIZE = 82;
inline constexpr u32 CLASS_DESCRIPTORS_OFFSET = 22000;
inline constexpr u32 CLASS_DESCRIPTOR_SIZE = 42;
// An object type lists up to 21 member templates from +28; 0xFFFF ends it.
inline constexpr u32 TYPE_MEMBERS_OFFSET = 28;
inline constexpr u32 TYPE_MEMBER_COUNT = 21;
inline constexpr u16 TYPE_MEMBERS_END = 0xFFFF;
inline constexpr u32 QUEUED_RECORD_SIZE = 44;
inline constexpr u32 SLOT_COUNT = 240;
inline constexpr u8 EMPTY_SLOT = 255;
// The block of slots of the second side in a game without link play.
inline constexpr u8 SECOND_SIDE_BLOCK = 120;

// Fields of an object's record that the creation writes.
namespace CreatedObject {
inline constexpr u32 template_index = 94;
inline constexpr u32 flags111 = 111;
inline constexpr u32 class_code = 157;
inline constexpr u32 type_code = 161;
inline constexpr u32 direction = 57;
}  // namespace CreatedObject

template <class L> void find_free_object_record(CpuState& c);
template <class L> void create_object_record(CpuState& c);
template <class L> void count_side_object(CpuState& c);
template <class L> void fill_queued_record(CpuState& c);
template <class L> void apply_descriptor_fields(CpuState& c);
void apply_descriptor_fields_byte(CpuState& c);  // DOS only
template <class L> void apply_member_class(CpuState& c);
template <class L> void compute_placement_point(CpuState& c);
template <class L> void create_member_object(CpuState& c);
template <class L> void create_type_members(CpuState& c);
template <class L> void place_and_create_member(CpuState& c);
template <class L> void find_default_member_type(CpuState& c);
template <class L> void create_special_object(CpuState& c);
template <class L> void create_slot_objects(CpuState& c);
template <class L> void select_creation_type(CpuState& c);
template <class L> void create_starting_objects(CpuState& c);
template <class L> void create_slot_range_objects(CpuState& c);

// The slot of the object being created: the block's first slot plus the
// position that the position code holds as its complement.
template <class L>
u8 creation_slot(CpuState& c) {
  return static_cast<u8>(get(c, L::creation_block_start) + static_cast<u8>(~get(c, L::creation_position_code)));
}

}  // namespace kolv
