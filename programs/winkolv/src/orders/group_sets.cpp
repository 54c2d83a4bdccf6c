// Building group sets from the selection: with a Shift key held the selected
// unit's group joins the set being built, or starts a new one; a group that
// is already in a set becomes its leading group, or with Shift leaves it.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/group_details.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// Keeps the group sets in step with what gets selected. update_group_set_on_select fetches the
// current object's record, and add_object_group_to_set decides on its group: first whether it may
// be in a set, then whether one already lists it, and last whether to extend the set numbered by
// current_group_set or start another. The value 255 there means that no set is being built.
// group_set_reentry_flag bars the way back in while this code itself selects an object.
constexpr u8 NO_SET = 255;
constexpr u8 MODE_STILL = 2;
constexpr u8 KIND_NEVER_IN_SETS = 36;

// Whether a Shift key is held: the DOS copy reads the keyboard bytes, the
// Windows copy asks its platform layer with all registers saved. Returns
// whether the routine goes on.
template <class L>
[[nodiscard]] bool read_shift(CpuState& c, recomp::Routine self, u32 site, bool& held) {
  if constexpr (L::is_dos) {
    c.ebx = get(c, L::keyboard_block_offset);
    recomp::set_al(c, rd8(c, L::keyboard_left_shift + c.ebx) | rd8(c, L::keyboard_right_shift + c.ebx));
    held = recomp::al(c) != 0;
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::is_shift_down, return_point(self, site), false);
    // EAX holds the answer and must be read before the pop restores it.
    held = c.eax != 0;
    recomp::pop_all_registers(c);
  }
  return true;
}

}  // namespace

template <class L>
void update_group_set_on_select(CpuState& c) {
  constexpr recomp::Routine self = L::update_group_set_on_select;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_flag) != 0 || get(c, L::group_set_reentry_flag) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  GUEST_CALL(c, L::add_object_group_to_set, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void add_object_group_to_set(CpuState& c) {
  constexpr recomp::Routine self = L::add_object_group_to_set;
  recomp::function_entry(c, self);
  const auto finish = [&c](bool carry) {
    c.cf = carry;
    recomp::guest_return(c);
  };
  const u32 object = c.ebp;
  if (rd8(c, object + ObjectRecord::mode) == MODE_STILL || rd8(c, object + ObjectRecord::kind) == KIND_NEVER_IN_SETS)
    return finish(true);
  const u8 group = rd8(c, object + ObjectRecord::group_index);

  recomp::push_all_registers(c);
  // order_group_record is lent to the check for this group and then put back. The check's carry is
  // tested after the pops, so it must outlive them.
  push32(c, get(c, L::order_group_record));
  put(c, L::order_group_record, group_record<L>(group));
  GUEST_CALL(c, L::check_two_conditions, return_point(self, 1));
  put(c, L::order_group_record, pop32(c));
  recomp::pop_all_registers(c);
  if (c.cf) return finish(true);

  push32(c, c.eax);
  recomp::set_al(c, group);
  GUEST_CALL(c, L::handle_group_already_in_set, return_point(self, 2));
  c.eax = pop32(c);
  // Carry from the call means that a set listed the group and the matter is settled; the caller is
  // told so with carry clear.
  if (c.cf) return finish(false);

  const bool adding = get(c, L::box_select_adding_flag) != 0;
  if (!adding) {
    bool shift = false;
    if (!read_shift<L>(c, self, 3, shift)) return;
    if (!shift) {
      // A selection without Shift ends the building, so a later one with Shift starts a new set.
      put(c, L::current_group_set, NO_SET);
      return finish(false);
    }
  }

  if (get(c, L::current_group_set) != NO_SET) {
    c.esi = L::group_detail_table + GROUP_DETAIL_SIZE * get(c, L::current_group_set);
    // The first hole takes the group, which also becomes the leading one. A full set refuses it
    // with carry set.
    for (u32 entry = 1; entry <= GROUP_DETAIL_MEMBERS; ++entry) {
      if (rd8(c, c.esi + entry) != NO_GROUP_ENTRY) continue;
      wr8(c, c.esi + entry, group);
      wr8(c, c.esi, group);
      return finish(false);
    }
    return finish(true);
  }

  const bool link = get(c, L::link_play_flag) != 0;
  // Selecting the same object again must not start a set, as its group would fill both member
  // slots.
  if (!adding && !link && get(c, L::previous_object_id) == get(c, L::current_object_id)) return finish(true);

  bool found = false;
  for (u32 k = 0; k < GROUP_DETAIL_COUNT && !found; ++k, recomp::service_check(c)) {
    // The search starts from 255 and relies on 255 + 1 wrapping to 0 in a byte, so that record 0
    // is tried first.
    put(c, L::current_group_set, get(c, L::current_group_set) + 1);
    c.esi = L::group_detail_table + GROUP_DETAIL_SIZE * get(c, L::current_group_set);
    found = rd8(c, c.esi) == NO_GROUP_ENTRY;
  }
  if (!found) return finish(true);
  const u32 record = c.esi;
  wr8(c, record, group);
  // The leading group is entered as a member too, because removing and passing on orders scan only
  // the member slots.
  wr8(c, record + 1, group);

  u8 second = NO_GROUP_ENTRY;
  const u16 previous = get(c, L::previous_object_id);
  if (!link && !adding && previous != 0) {
    const u16 current = get(c, L::current_object_id);
    // current_object_record works from current_object_id, so the previous id is swapped in for
    // this one call and the current one put back.
    put(c, L::current_object_id, previous);
    GUEST_CALL(c, L::current_object_record, return_point(self, 4));
    put(c, L::current_object_id, current);
    if (rd8(c, c.ebp + ObjectRecord::group_link) != 0) second = rd8(c, c.ebp + ObjectRecord::group_index);
  }
  c.esi = record;
  wr8(c, record + 2, second);
  // Slots 1 and 2 are already written, so 240 - 2 = 238 bytes from offset 3 clear slots 3 to 240.
  recomp::fill_guest(c, record + 3, NO_GROUP_ENTRY, GROUP_DETAIL_MEMBERS - 2);
  finish(false);
}

template <class L>
void handle_group_already_in_set(CpuState& c) {
  constexpr recomp::Routine self = L::handle_group_already_in_set;
  recomp::function_entry(c, self);
  const auto finish = [&c](bool carry) {
    c.cf = carry;
    recomp::guest_return(c);
  };
  const u8 group = recomp::al(c);
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 1));
  if (c.cf) return finish(false);
  const u32 record = c.esi;
  bool shift = false;
  // While box_select_adding_flag is up the keyboard is not asked and shift stays false, so a
  // listed group is made leading and not removed.
  if (get(c, L::box_select_adding_flag) == 0 && !read_shift<L>(c, self, 2, shift)) return;
  if (!shift) {
    wr8(c, record, group);
    return finish(true);
  }
  recomp::set_al(c, group);
  GUEST_CALL(c, L::remove_id_from_list, return_point(self, 3));
  if (c.cf) return finish(true);
  const u8 leading = rd8(c, record);
  // remove_id_from_list wipes a record left with fewer than two groups, so 255 here means that the
  // set is gone.
  if (leading == NO_GROUP_ENTRY) {
    GUEST_CALL(c, L::deselect_current_object, return_point(self, 4));
    put(c, L::current_group_set, NO_SET);
    return recomp::guest_return(c);
  }
  const u8 member = rd8(c, group_record<L>(leading) + GroupRecord::first_member);
  if (member == empty_member) return finish(true);
  // The id is the object's index plus one: index 6 is passed as 7.
  recomp::set_ax(c, member + 1u);
  // With the flag up update_group_set_on_select returns at once, so selecting the new leading
  // group's unit cannot alter the set through it.
  put(c, L::group_set_reentry_flag, 1);
  push32(c, c.esi);
  GUEST_CALL(c, L::select_object, return_point(self, 5));
  c.esi = pop32(c);
  put(c, L::group_set_reentry_flag, 0);
  finish(true);
}

KOLV_FOR_BOTH_RELEASES(update_group_set_on_select)
KOLV_FOR_BOTH_RELEASES(add_object_group_to_set)
KOLV_FOR_BOTH_RELEASES(handle_group_already_in_set)

}  // namespace kolv
