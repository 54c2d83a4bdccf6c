// The computer player's record of a unit: finding it (and marking it live),
// stepping to the group's record and first unit, refreshing every record's
// region, binding one record to its region, and the list of side-1 units
// that asked to be listed during the frame's object pass.
#include "ai_shared/ai_units.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// Links AiGroupRecord, GroupRecord and ObjectRecord, which are tied together by one shared group
// index, and keeps each computer record's active byte, region and bound flag in step with its
// unit. Inputs and results travel in the guest registers, with the carry flag set for failure.
// get_ai_unit_record goes from a unit to its record and is the gate that bind_ai_record_to_region
// and add_unit_to_id_list pass first. The id list is built up by repeated adds after
// reset_unit_id_list has emptied it.
inline constexpr u8 side_one = 1;
inline constexpr u8 mode_moving_to_post = 2;

// Carry is the signal callers test; EAX is overwritten too, so a record address already loaded
// there doesn't leak out of a failed lookup.
void fail_record(CpuState& c) {
  c.eax = ai_none;
  c.cf = 1;
}

}  // namespace

// Takes the unit in EBP and returns its record in EAX with carry clear. This is more than a
// lookup: it rewrites the record's active byte on the way.
template <class L>
void get_ai_unit_record(CpuState& c) {
  recomp::function_entry(c, L::get_ai_unit_record);
  const u32 unit = c.ebp;
  if (get(c, L::link_game_active) != 0 || rd8(c, unit + ObjectRecord::group_link) == 0) {
    fail_record(c);
    return recomp::guest_return(c);
  }
  const u8 index = rd8(c, unit + ObjectRecord::group_index);
  // A group index past the table names no record: nothing is written.
  if (index >= AI_GROUP_COUNT) {
    fail_record(c);
    return recomp::guest_return(c);
  }
  c.eax = ai_group_address<L>(index);
  // Cleared before the side and map tests, so a unit that fails them leaves its record inactive;
  // only the last step sets it again.
  wr8(c, c.eax + AiGroupRecord::active, 0);
  const u8 side_flags = rd8(c, unit + ObjectRecord::side_flags);
  if ((side_flags & side_mask) != side_one || (side_flags & present_on_map) == 0) {
    fail_record(c);
    return recomp::guest_return(c);
  }
  wr8(c, c.eax + AiGroupRecord::active, 1);
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes an AiGroupRecord address in EAX and returns the group's first unit there. Carry is set for
// an empty group, where EAX holds just the object record size and no address, and for a unit of
// another side, where EAX is still the unit's address. Whether the unit is on the map is not
// tested.
template <class L>
void ai_record_unit_on_side_one(CpuState& c) {
  recomp::function_entry(c, L::ai_record_unit_on_side_one);
  c.eax -= L::ai_group_table;
  recomp::divide_u8(c, AI_GROUP_RECORD_SIZE);
  // The quotient in AL is the group index: the fourth record gives 3, and so the offset 3 x
  // GROUP_RECORD_SIZE. Only the low word is replaced, so the table offset must fit in 16 bits.
  recomp::set_ax(c, recomp::al(c) * GROUP_RECORD_SIZE);
  const u32 group = c.eax + L::group_table;
  c.eax = OBJECT_RECORD_SIZE;
  const u8 member = rd8(c, group + GroupRecord::first_member);
  if (member == empty_member) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.eax = OBJECT_RECORD_SIZE * member + L::object_table;
  c.cf = (rd8(c, c.eax + ObjectRecord::side_flags) & side_mask) != side_one;
  recomp::guest_return(c);
}

// The same index conversion, but it stops at the GroupRecord address in EAX: the group's members
// are not looked at and carry is always clear.
template <class L>
void ai_record_to_unit_record(CpuState& c) {
  recomp::function_entry(c, L::ai_record_to_unit_record);
  c.eax -= L::ai_group_table;
  recomp::divide_u8(c, AI_GROUP_RECORD_SIZE);
  recomp::set_ax(c, recomp::al(c) * GROUP_RECORD_SIZE);
  c.eax += L::group_table;
  c.cf = 0;
  recomp::guest_return(c);
}

// Walks the active records only and leaves the active byte itself alone. The bound flag is dropped
// first and earned again, while the other flags keep their values.
template <class L>
void refresh_ai_unit_records(CpuState& c) {
  constexpr recomp::Routine self = L::refresh_ai_unit_records;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (u32 index = 0; index < AI_GROUP_COUNT; ++index) {
    const u32 record = ai_group_address<L>(index);
    if (rd8(c, record + AiGroupRecord::active) != 0) {
      wr8(c, record + AiGroupRecord::flags, rd8(c, record + AiGroupRecord::flags) & ~ai_group_bound);
      const u8 member = rd8(c, group_record<L>(index) + GroupRecord::first_member);
      // Formed before the empty test, so for an empty group this address means nothing; it is read
      // only in the later branches.
      const u32 unit = object_record<L>(member);
      if (member == empty_member) {
        wr32(c, record + AiGroupRecord::region, ai_none);
      } else if (const u8 side_flags = rd8(c, unit + ObjectRecord::side_flags);
                 (side_flags & present_on_map) == 0 || (side_flags & side_mask) != side_one) {
        wr32(c, record + AiGroupRecord::region, ai_none);
      } else {
        // A unit in this mode stays unbound, which also keeps it out of list_free_kind36_units,
        // since that asks for the bound flag.
        if (rd8(c, unit + ObjectRecord::mode) != mode_moving_to_post)
          wr8(c, record + AiGroupRecord::flags, rd8(c, record + AiGroupRecord::flags) | ai_group_bound);
        recomp::set_ax(c, rd16(c, unit + ObjectRecord::x));
        recomp::set_bx(c, rd16(c, unit + ObjectRecord::y));
        GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
        // When no region is found at the point, the record keeps the region it had.
        if (!c.cf) wr32(c, record + AiGroupRecord::region, c.esi);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the unit in EBP and starts its record afresh. If the record lookup fails, nothing is bound
// and its carry goes back to the caller.
template <class L>
void bind_ai_record_to_region(CpuState& c) {
  constexpr recomp::Routine self = L::bind_ai_record_to_region;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::get_ai_unit_record, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  c.edi = c.eax;
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 2));
  if (!c.cf) wr32(c, c.edi + AiGroupRecord::region, c.esi);
  // A plain store, not an OR: every other flag of the record, such as the committed one, is
  // dropped here.
  wr8(c, c.edi + AiGroupRecord::flags, ai_group_bound);
  wr8(c, c.edi + AiGroupRecord::state, AiGroupState::idle);
  wr32(c, c.edi + AiGroupRecord::post_region, 0);
  recomp::guest_return(c);
}

template <class L>
void reset_unit_id_list(CpuState& c) {
  recomp::function_entry(c, L::reset_unit_id_list);
  c.esi = L::ai_group_table;
  c.ecx = AI_GROUP_COUNT;
  do {
    wr8(c, c.esi + AiGroupRecord::flags, rd8(c, c.esi + AiGroupRecord::flags) & ~ai_units_flag_listed);
    c.esi += AI_GROUP_RECORD_SIZE;
    --c.ecx;
    recomp::service_check(c);
  } while (c.ecx != 0);
  // The end mark in the first byte and the zero count must go together, because
  // add_unit_to_id_list looks at both before it searches.
  wr8(c, L::unit_id_list, ai_units_list_end);
  put(c, L::unit_id_list_count, 0u);
  recomp::guest_return(c);
}

// Takes the unit in EBP and its id in DH, and saves all registers around the work. An id already
// listed is not added twice.
template <class L>
void add_unit_to_id_list(CpuState& c) {
  constexpr recomp::Routine self = L::add_unit_to_id_list;
  recomp::function_entry(c, self);
  if ((rd8(c, c.ebp + ai_units_object_flags111) & ai_units_asks_listing) == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::get_ai_unit_record, recomp::return_point(self, 1));
  if (!c.cf && (rd8(c, c.eax + AiGroupRecord::flags) & ai_units_flag_unlisted) == 0) {
    const u8 id = recomp::dh(c);
    const u32 count = get(c, L::unit_id_list_count);
    bool listed = false;
    if (rd8(c, L::unit_id_list) != ai_units_list_end && count != 0) {
      // The count comes from guest memory: the search stays inside the list.
      const u32 searched = count < ai_units_id_list_room ? count : ai_units_id_list_room;
      for (u32 i = 0; i < searched && !listed; ++i) listed = rd8(c, L::unit_id_list + i) == id;
    }
    // A full list takes no further entry, so the buffer after it stays intact.
    if (!listed && count < ai_units_id_list_room) {
      // With ids 5 and 9 listed, adding 7 stores it at index 2, sets the count to 3 and puts the
      // end mark at index 3. The last entry therefore needs one byte beyond the room for its mark.
      wr8(c, L::unit_id_list + count, id);
      put(c, L::unit_id_list_count, count + 1);
      wr8(c, L::unit_id_list + count + 1, ai_units_list_end);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(get_ai_unit_record)
KOLV_FOR_BOTH_RELEASES(ai_record_unit_on_side_one)
KOLV_FOR_BOTH_RELEASES(ai_record_to_unit_record)
KOLV_FOR_BOTH_RELEASES(refresh_ai_unit_records)
KOLV_FOR_BOTH_RELEASES(bind_ai_record_to_region)
KOLV_FOR_BOTH_RELEASES(reset_unit_id_list)
KOLV_FOR_BOTH_RELEASES(add_unit_to_id_list)

}  // namespace kolv
