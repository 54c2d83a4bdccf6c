// Routines over an object and the members of its group: one image number for
// all of them, and state 42 for the object with a reset of its members.
#include "core_services/groups.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd8;
using recomp::return_point;

template <class L>
void set_group_sprite(CpuState& c) {
  recomp::function_entry(c, L::set_group_sprite);
  const u32 record = c.ebp;
  const u16 image = recomp::ax(c);
  recomp::wr16(c, record + ObjectRecord::image_number, image);
  const u8 group = rd8(c, record + ObjectRecord::group_index);
  // An object that stands for its group always has one; a group index of 255
  // would walk past the group table, so the walk is left out then.
  if (rd8(c, record + ObjectRecord::group_link) == 255 && group != no_group) {
    const u32 members = group_record<L>(group) + GroupRecord::first_member;
    for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot, recomp::service_check(c)) {
      const u8 member = rd8(c, members + slot);
      if (member != empty_member) recomp::wr16(c, object_record<L>(member) + ObjectRecord::image_number, image);
    }
  }
  guest_return(c);
}

template <class L>
void set_group_standard_sprite(CpuState& c) {
  recomp::function_entry(c, L::set_group_standard_sprite);
  const u32 eax = c.eax;
  const bool flagged = rd8(c, c.ebp + ObjectRecord::flags177) & 1;
  recomp::set_ax(c, flagged ? L::standard_image_number_flagged : L::standard_image_number);
  GUEST_CALL(c, L::set_group_sprite, return_point(L::set_group_standard_sprite, 1));
  c.eax = eax;
  guest_return(c);
}

template <class L>
void start_group_state_42(CpuState& c) {
  recomp::function_entry(c, L::start_group_state_42);
  const u32 record = c.ebp;
  const auto interruptible = [&c](u32 object) {
    return rd8(c, L::state_interruptible + rd8(c, object + ObjectRecord::state)) != 0;
  };
  const auto fail_at = [&c](u32 step) {
    put(c, L::group_state_step, step);
    c.ebx = step;
    guest_return(c);
  };
  const u8 mode = rd8(c, record + ObjectRecord::mode);
  const u8 state = rd8(c, record + ObjectRecord::state);
  put(c, L::group_state_step, 1);
  if (mode == 1) return fail_at(1);
  put(c, L::group_state_step, 2);
  if (mode == 2) return fail_at(2);
  put(c, L::group_state_step, 3);
  if (!interruptible(record)) return fail_at(3);
  put(c, L::group_state_step, 4);
  // A group index of 255 has no group record: the test fails here.
  const u8 group_index = rd8(c, record + ObjectRecord::group_index);
  if (group_index == no_group) return fail_at(4);
  const u32 group = group_record<L>(group_index);
  put(c, L::selection_group, group);
  if (rd8(c, group + GroupRecord::busy) != 0) return fail_at(4);
  put(c, L::group_state_step, 5);
  if (rd8(c, group + GroupRecord::countdown) != 0) return fail_at(5);
  put(c, L::group_state_step, 6);
  if (state == 64) return fail_at(6);
  put(c, L::group_state_step, 7);
  if (state == 61) return fail_at(7);
  put(c, L::group_state_step, 8);

  GUEST_CALL(c, L::start_object_state_42, return_point(L::start_group_state_42, 1));
  recomp::push_all_registers(c);
  recomp::push32(c, get(c, L::current_group_record));
  put(c, L::current_group_record, get(c, L::selection_group));
  // The walk starts at the second member slot: the first member is not reset.
  const u32 members = get(c, L::selection_group) + GroupRecord::first_member + 1;
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS - 1; ++slot, recomp::service_check(c)) {
    const u8 member = rd8(c, members + slot);
    if (member == empty_member) continue;
    c.ebp = object_record<L>(member);
    if (!interruptible(c.ebp)) continue;
    put(c, L::group_state_step, get(c, L::group_state_step) + 256);
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::reset_object_state, return_point(L::start_group_state_42, 2));
    recomp::pop_all_registers(c);
  }
  put(c, L::current_group_record, recomp::pop32(c));
  recomp::pop_all_registers(c);
  c.ebx = get(c, L::group_state_step);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_group_sprite)
KOLV_FOR_BOTH_RELEASES(set_group_standard_sprite)
KOLV_FOR_BOTH_RELEASES(start_group_state_42)

}  // namespace kolv
