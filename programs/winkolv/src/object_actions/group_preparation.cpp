// An object of a group brought into play takes the group's object type: the
// group gets the first available type when it has none, the object the
// type's attack values and its queued record's range and attack values.
#include "core_services/object_record.h"
#include "object_actions/behaviour.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace B = BehaviourFields;

// Fields of an object's record.
constexpr u32 tile_cell = 16;  // address of the object's layer-2 map cell
constexpr u32 shot_setting = 99;
constexpr u32 shot_reach = 113;
constexpr u32 next_kind = 138;
constexpr u32 next_mode = 139;
constexpr u8 kind_brought_into_play = 4;
// Of a queued record.
constexpr u32 half_range = 5;
constexpr u32 queued_attack_parameter = 41;
constexpr u32 queued_attack_value = 42;

constexpr u8 terrain_mask = 0x7F;
constexpr u8 unusable_terrain = 16;

// The level's type data: links, types and details at fixed offsets.
constexpr u32 TYPE_LINK_SIZE = 44;
// The search tries records 1 to 32, which occupy offsets 18082 to 20705 and so end below the
// details at 22000.
constexpr u32 TYPE_RECORDS = 18000;
constexpr u32 TYPE_RECORD_SIZE = 82;
constexpr u32 TYPE_DETAILS = 22000;
constexpr u32 TYPE_DETAIL_SIZE = 42;
constexpr u32 TYPES_TRIED = 32;
constexpr u16 no_link = 0xFFFF;

template <class L>
u32 group_of_object(CpuState& c, u32 object) {
  // The offset is cut to 16 bits before it is added to the table's address, so a product of 65536
  // or more wraps round.
  return L::group_table + static_cast<u16>(rd8(c, object + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
}

}  // namespace

// Takes the object in EBP and returns its group in EBX. Carry is set when no type is available or
// the object's cell has the unusable terrain value. In the second case a newly found type stays in
// source_type_record, but type_record is not changed.
template <class L>
void prepare_object_from_group_type(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_object_from_group_type;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  u32 group = group_of_object<L>(c, object);
  c.ebx = group;
  // add_object_to_group writes 0 here when a group is founded, so the search runs until one type
  // has been found and later members reuse it.
  if (rd32(c, group + GroupRecord::source_type_record) == 0) {
    GUEST_CALL(c, L::find_available_object_type, return_point(self, 1));
    // The search returns the type in EAX and its detail in EBX, so the detail is moved aside
    // before EBX takes the group again.
    c.ecx = c.ebx;
    c.ebx = group;
    if (c.cf) return recomp::guest_return(c);
    const u32 detail = c.ecx;
    wr32(c, group + GroupRecord::source_type_record, c.eax);
    wr8(c, object + next_kind, kind_brought_into_play);
    wr8(c, object + next_mode, 0);
    wr8(c, object + shot_setting, rd8(c, detail + 32));
    // The word is divided by 8 and cut to a byte: 400 gives 50, while 2048 gives 256, which is
    // stored as 0.
    wr8(c, object + shot_reach, static_cast<u8>(rd16(c, detail + 2) >> 3));
    wr8(c, object + B::attack_parameter, rd8(c, detail + 34));
    wr8(c, object + B::attack_value, rd8(c, detail + 35));
    group = group_of_object<L>(c, object);
    c.ebx = group;
  }
  // The top bit of the cell is ignored, so the bytes 16 and 144 both count as unusable.
  if ((rd8(c, rd32(c, object + tile_cell)) & terrain_mask) == unusable_terrain) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  wr32(c, group + GroupRecord::type_record, rd32(c, group + GroupRecord::source_type_record));
  const u32 applied = object_queued_record<L>(c, object);
  // The counter of the type search serves here to hold the record's address across the call below,
  // so this must come after the search has finished.
  put(c, L::probe_counter, applied);
  c.edi = object;
  put(c, L::pointer_orders_flag, u8{1});
  GUEST_CALL(c, L::apply_object_queued_record, return_point(self, 2));
  put(c, L::pointer_orders_flag, u8{0});
  c.ebp = object;
  c.edi = rd32(c, object + ObjectRecord::queued_record);
  // The field is read again after the call, and all ones means no queued record, in which case the
  // range is left alone. The doubled value is kept as a byte: 20 gives 40, but 130 gives 4.
  if (c.edi != 0xFFFFFFFFu) {
    c.edi = object_queued_record<L>(c, object);
    wr8(c, object + B::range, static_cast<u8>(2 * rd8(c, c.edi + half_range)));
  }
  // The attack values come from the record noted before the call, even if the object's queued
  // record has changed since, and they replace those taken from the type's detail.
  const u32 saved = get(c, L::probe_counter);
  wr8(c, object + B::attack_parameter, rd8(c, saved + queued_attack_parameter));
  wr8(c, object + B::attack_value, rd8(c, saved + queued_attack_value));
  wr8(c, object + B::fire_delay, 0);
  c.ebx = group;
  c.cf = 0;
  recomp::guest_return(c);
}

// Returns the type in EAX and its detail in EBX with carry clear, or carry set when none fits. The
// number is raised before use, so the first type tried is 1, and number 3 lies at offset 18000 +
// 246.
template <class L>
void find_available_object_type(CpuState& c) {
  recomp::function_entry(c, L::find_available_object_type);
  const u32 ecx = c.ecx, edx = c.edx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  const u32 block = get(c, L::type_data_block);
  put(c, L::probe_counter, 0u);
  c.cf = 1;
  for (u32 left = TYPES_TRIED; left != 0; --left) {
    put(c, L::probe_counter, get(c, L::probe_counter) + 1);
    const u8 n = static_cast<u8>(get(c, L::probe_counter));
    const u32 type = block + TYPE_RECORDS + static_cast<u16>(n * TYPE_RECORD_SIZE);
    c.ebx = type;
    put(c, L::type_record_under_test, type);
    const u16 link = rd16(c, type + 28);
    // These tests apply to the last type too, so the search fails if that one does not pass them.
    if (rd8(c, type + 74) == 0 || rd8(c, type) == 0 || link == no_link) continue;
    // Only the low byte of the link selects the record: 0x0105 gives record 5 at offset 220.
    const u32 link_record = block + static_cast<u16>((link & 0xFF) * TYPE_LINK_SIZE);
    c.ebx = block + TYPE_DETAILS + static_cast<u16>(rd8(c, link_record + 34) * TYPE_DETAIL_SIZE);
    // The last type tried is taken whether its detail is free or not.
    if (rd8(c, c.ebx + 1) == 0 || left == 1) {
      c.eax = get(c, L::type_record_under_test);
      c.cf = 0;
      break;
    }
  }
  c.ecx = ecx;
  c.edx = edx;
  c.esi = esi;
  c.edi = edi;
  c.ebp = ebp;
  recomp::guest_return(c);
}

template <class L>
void clear_search_delay(CpuState& c) {
  recomp::function_entry(c, L::clear_search_delay);
  wr8(c, c.ebp + B::search_delay, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(prepare_object_from_group_type)
KOLV_FOR_BOTH_RELEASES(find_available_object_type)
KOLV_FOR_BOTH_RELEASES(clear_search_delay)

}  // namespace kolv
