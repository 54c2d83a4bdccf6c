// Passing an order to the other groups of a set: the first member of every
// other group gets the same order through submit_order, after
// prepare_group_order has looked at its order class and either let the order
// pass or submitted the order that suits it.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/group_details.h"
#include "orders/order_submission.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Hands one order round a group set. pass_order_to_group_set walks the members with order_object
// set to the unit now served and saved_record_pointer kept at the object first ordered, and
// prepare_group_order uses both to choose a case. Carry is the verdict: clear means the caller
// submits the order in the globals, set means the case has finished the matter itself. Cases that
// rewrite the order save its code and point first and restore them, so the next member is judged
// by the same order.
constexpr u8 KIND_UNIT = 4;
constexpr u8 KIND_NEVER_IN_SETS = 36;
constexpr u8 KIND_OWN_TABLE = 38;
constexpr u8 MODE_STILL = 2;
constexpr u8 MODE_PLACED = 15;
constexpr u8 CLASS_BY_LAST_MODE = 13;
constexpr u8 CLASS_PLACED = 5;
constexpr u16 MEMBER_ORDER_MARK = 3456;
constexpr u16 GROUP_ORDER_MARK = 0xFB2E;
constexpr u32 ORDER_CASE_TABLE_SIZE = 14;
constexpr u32 SECOND_LAYER = 0x4000;

// The order globals a case keeps around the order it submits itself: the
// code and the three point words, then all registers.
template <class L>
void save_order(CpuState& c) {
  // Pushed in the exact reverse of the pops in restore_order, with the registers last in and first
  // out. A push added here needs its pop there.
  push32(c, get(c, L::order_code));
  push32(c, rd16(c, L::order_point));
  push32(c, rd16(c, L::order_point + 2));
  push32(c, rd16(c, L::order_point + 4));
  recomp::push_all_registers(c);
}

template <class L>
void restore_order(CpuState& c) {
  recomp::pop_all_registers(c);
  wr16(c, L::order_point + 4, pop32(c));
  wr16(c, L::order_point + 2, pop32(c));
  wr16(c, L::order_point, pop32(c));
  put(c, L::order_code, pop32(c));
}

// Submits the order in the globals as one of this machine only, then gives
// the ordered object's group the image. Returns whether the case goes on.
template <class L>
[[nodiscard]] bool submit_local_order(CpuState& c, recomp::Routine self, u16 image) {
  put(c, L::local_order_flag, 1);
  GUEST_CALL_OR(c, L::submit_order, return_point(self, 1), false);
  put(c, L::local_order_flag, 0);
  // Read afresh from the global, so nothing relies on EBP surviving submit_order.
  c.ebp = get(c, L::order_object);
  recomp::set_ax(c, image);
  GUEST_CALL_OR(c, L::set_group_sprite, return_point(self, 2), false);
  return true;
}

// Ends a case that submitted its own order (or had nothing to submit).
template <class L>
void end_case_with_own_order(CpuState& c) {
  restore_order<L>(c);
  // Set after the restore, so that pass_order_to_group_set does not submit the order a second
  // time.
  c.cf = 1;
  recomp::guest_return(c);
}

// Looks for an area or a structure at the point (y, z) of the order: DH = 1
// when there is one. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool place_test(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order;
  recomp::push_all_registers(c);
  // The searches run with these globals and all registers saved, so that DH is the one result
  // handed on.
  push32(c, rd32(c, L::working_point_x.address));
  push32(c, rd16(c, L::working_point_x.address + 4));
  push32(c, get(c, L::saved_record_pointer));
  recomp::set_ax(c, rd16(c, L::order_point + 2));
  recomp::set_bx(c, rd16(c, L::order_point + 4));
  GUEST_CALL_OR(c, L::find_area_at_point, return_point(self, 3), false);
  // The carry goes into a local at once, before later steps can change it. An area hit skips the
  // structure search.
  bool found = c.cf;
  if (!found) {
    put(c, L::structure_search_flag, 1);
    GUEST_CALL_OR(c, L::find_structure_at_point, return_point(self, 4), false);
    put(c, L::structure_search_flag, 0);
    found = c.cf;
  }
  put(c, L::saved_record_pointer, pop32(c));
  wr16(c, L::working_point_x.address + 4, pop32(c));
  recomp::wr32(c, L::working_point_x.address, pop32(c));
  recomp::pop_all_registers(c);
  // Must follow the register pop, which would overwrite DH. Without a hit DH keeps its earlier
  // value.
  if (found) recomp::set_dh(c, 1);
  return true;
}

}  // namespace

template <class L>
void pass_order_to_group_set(CpuState& c) {
  constexpr recomp::Routine self = L::pass_order_to_group_set;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const auto leave = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  c.ebp = get(c, L::order_object);
  put(c, L::saved_record_pointer, c.ebp);
  if constexpr (!L::is_dos) {
    wr32(c, L::formation_reference, rd32(c, c.ebp + ObjectRecord::x));
    if (get(c, L::keep_formation_flag) == 0) wr32(c, L::formation_reference, 0xFFFFFFFFu);
  }
  // Nothing is passed on when group_link is 0 or when no set lists the object's group.
  if (rd8(c, c.ebp + ObjectRecord::group_link) == 0) return leave();
  recomp::set_al(c, rd8(c, c.ebp + ObjectRecord::group_index));
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 1));
  if (c.cf) return leave();
  GUEST_CALL(c, L::clear_order_spots, return_point(self, 2));

  // Steps over the leading byte. The leading group also stands in a member slot, so the walk does
  // not miss it.
  c.esi += 1;
  for (recomp::set_cl(c, GROUP_DETAIL_MEMBERS); recomp::cl(c) != 0;
       ++c.esi, recomp::set_cl(c, recomp::cl(c) - 1), recomp::service_check(c)) {
    const u8 group = rd8(c, c.esi);
    if (group == NO_GROUP_ENTRY) continue;
    const u8 member = rd8(c, group_record<L>(group) + GroupRecord::first_member);
    if (member == empty_member) continue;
    const u32 unit = L::object_table + static_cast<u16>(OBJECT_RECORD_SIZE * member);
    // The object first ordered is listed in the set too and must not be given the order again.
    if (unit == get(c, L::saved_record_pointer)) continue;
    put(c, L::order_object, unit);
    if (rd8(c, unit + ObjectRecord::mode) == MODE_STILL || rd8(c, unit + ObjectRecord::kind) == KIND_NEVER_IN_SETS)
      continue;
    recomp::push_all_registers(c);
    // Kept over both calls, because prepare_group_order takes the first object from it and the
    // next turn of the loop compares against it.
    push32(c, get(c, L::saved_record_pointer));
    GUEST_CALL(c, L::prepare_group_order, return_point(self, 3));
    if (!c.cf) {
      // The Windows copy also puts the order code and point back after submit_order, so that a
      // change made there does not reach the next member.
      if constexpr (!L::is_dos) save_order<L>(c);
      put(c, L::local_order_flag, 1);
      GUEST_CALL(c, L::submit_order, return_point(self, 4));
      put(c, L::local_order_flag, 0);
      if constexpr (!L::is_dos) restore_order<L>(c);
    }
    put(c, L::saved_record_pointer, pop32(c));
    recomp::pop_all_registers(c);
  }
  leave();
}

template <class L>
void prepare_group_order_structure_case(CpuState& c) {
  recomp::function_entry(c, L::prepare_group_order_structure_case);
  // The member takes over the first object's structure_ptr before the unchanged order is submitted
  // for it.
  wr32(c, get(c, L::order_object) + ObjectRecord::structure_ptr,
       rd32(c, get(c, L::saved_record_pointer) + ObjectRecord::structure_ptr));
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void prepare_group_order_image_case(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order_image_case;
  recomp::function_entry(c, self);
  u16 image = rd16(c, get(c, L::saved_record_pointer) + ObjectRecord::image_number);
  // These three values are not handed on; the member gets move_image in their place. Any other
  // image of the first object is used as it is.
  if (image == L::structure_move_image || image == 0xFFFF || image == L::mode2_move_image) image = L::move_image;
  recomp::set_ax(c, image);
  c.ebp = get(c, L::order_object);
  GUEST_CALL(c, L::set_group_sprite, return_point(self, 1));
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void prepare_group_order_group_case(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order_group_case;
  recomp::function_entry(c, self);
  save_order<L>(c);
  // The group number is held inverted in the first word: 0xFFFA gives 5. The second word then
  // becomes 5 * GROUP_RECORD_SIZE, the group's offset in group_table, which is the form
  // prepare_group_order_member_case reads.
  const u8 group = static_cast<u8>(~rd16(c, L::order_point));
  wr16(c, L::order_point + 2, GROUP_RECORD_SIZE * group);
  wr16(c, L::order_point, GROUP_ORDER_MARK);
  put(c, L::order_code, 2);
  if (!submit_local_order<L>(c, self, L::group_order_image)) return;
  end_case_with_own_order<L>(c);
}

template <class L>
void prepare_group_order_point_case(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order_point_case;
  recomp::function_entry(c, self);
  save_order<L>(c);
  // Moves the point down one word, lowest first so that no word is overwritten before it is
  // copied: (3456, 100, 200) becomes (100, 200, 2).
  wr16(c, L::order_point, rd16(c, L::order_point + 2));
  wr16(c, L::order_point + 2, rd16(c, L::order_point + 4));
  wr16(c, L::order_point + 4, 2);
  put(c, L::order_code, 1);
  if (!submit_local_order<L>(c, self, L::move_image)) return;
  end_case_with_own_order<L>(c);
}

template <class L>
void prepare_group_order_member_case(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order_member_case;
  recomp::function_entry(c, self);
  save_order<L>(c);
  const u8 member = rd8(c, L::group_table + rd16(c, L::order_point + 2) + GroupRecord::first_member);
  // An empty group offers no object to aim at, so nothing is submitted, and the carry still keeps
  // the caller from submitting the order.
  if (member == empty_member) return end_case_with_own_order<L>(c);
  // The object's index, formed from its offset in the object table.
  recomp::set_ax(c, OBJECT_RECORD_SIZE * member);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  wr16(c, L::order_point, recomp::al(c));
  wr16(c, L::order_point + 4, 0);
  put(c, L::order_code, ORDER_CODE_MEMBER);
  if (!submit_local_order<L>(c, self, L::group_order_image)) return;
  end_case_with_own_order<L>(c);
}

namespace {

// Goes on at the case that the table gives for the order class in CL.
template <class L>
void dispatch_group_order(CpuState& c, u32 table) {
  // Each table is a row of 14 bytes indexed by order class, so CL must be below 14. Table 3 with
  // class 5 reads byte 14 * 3 + 5 = 47.
  const u8 case_number = rd8(c, L::group_order_case_tables + ORDER_CASE_TABLE_SIZE * table + recomp::cl(c));
  const u32 target = rd32(c, L::group_order_jump_table + 4 * case_number);
  // The case is entered as a jump: its guest_return ends prepare_group_order, and its carry goes
  // straight to pass_order_to_group_set. An address that matches none of the five is called as
  // guest code.
  if (target == L::prepare_group_order_structure_case.address) return prepare_group_order_structure_case<L>(c);
  if (target == L::prepare_group_order_image_case.address) return prepare_group_order_image_case<L>(c);
  if (target == L::prepare_group_order_group_case.address) return prepare_group_order_group_case<L>(c);
  if (target == L::prepare_group_order_point_case.address) return prepare_group_order_point_case<L>(c);
  if (target == L::prepare_group_order_member_case.address) return prepare_group_order_member_case<L>(c);
  recomp::call_guest_address(c, target);
}

}  // namespace

template <class L>
void prepare_group_order(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_group_order;
  recomp::function_entry(c, self);
  c.eax = 0;
  // This fills DH as well as DL. For a code below 256 DH starts at 0, and it stays 0 for kinds
  // that skip the sum below.
  c.edx = get(c, L::order_code);
  const u8 code = recomp::dl(c);
  if (code == 1) return prepare_group_order_image_case<L>(c);
  const u32 unit = get(c, L::order_object);
  c.ebp = unit;
  if (rd8(c, unit + ObjectRecord::kind) == KIND_UNIT) {
    GUEST_CALL(c, L::sum_group_member_values, return_point(self, 1));
    recomp::set_dh(c, recomp::al(c));
    recomp::set_cl(c, rd8(c, L::mode_order_class + rd8(c, unit + ObjectRecord::mode)));
  } else {
    recomp::set_cl(c, rd8(c, L::kind_order_class + rd8(c, unit + ObjectRecord::kind)));
  }
  if (code == 2) return dispatch_group_order<L>(c, 0);
  // No case for any other code: the game's code divides by zero here.
  if (code != ORDER_CODE_MEMBER) return recomp::divide_u32(c, 0);
  if (rd16(c, L::order_point) != MEMBER_ORDER_MARK) return dispatch_group_order<L>(c, 1);

  const u32 first = get(c, L::saved_record_pointer);
  c.ebp = first;
  if (rd8(c, first + ObjectRecord::kind) == KIND_OWN_TABLE) return dispatch_group_order<L>(c, 4);
  if (rd8(c, first + ObjectRecord::mode) == MODE_PLACED) {
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, L::order_point + 2));
    recomp::set_bx(c, rd16(c, L::order_point + 4));
    GUEST_CALL(c, L::tile_cell_address, return_point(self, 2));
    // The byte must reach a local before the pop, which restores ESI. Its top bit is left out of
    // the comparison.
    const u8 terrain = rd8(c, c.esi + SECOND_LAYER) & 0x7F;
    recomp::pop_all_registers(c);
    if (terrain == 59 || terrain == 51) return dispatch_group_order<L>(c, 5);
  }
  // A nonzero sum in DH skips the place test. EBP then still points at the first object, otherwise
  // at the member, and the announced_mode read below follows it.
  if (recomp::dh(c) == 0) {
    c.ebp = unit;
    if (rd8(c, unit + ObjectRecord::mode) == MODE_PLACED && !place_test<L>(c)) return;
  }
  if (recomp::cl(c) == CLASS_BY_LAST_MODE) {
    recomp::set_cl(c, rd8(c, L::mode_order_class + rd8(c, c.ebp + ObjectRecord::announced_mode)));
    // The class has been chosen anew, so the earlier answer in DH is dropped and only class 5
    // tests the place again.
    recomp::set_dh(c, 0);
    if (recomp::cl(c) == CLASS_PLACED && !place_test<L>(c)) return;
  }
  // DH is nonzero here through the member sum or through a hit in place_test; either one selects
  // table 2.
  dispatch_group_order<L>(c, recomp::dh(c) != 0 ? 2 : 3);
}

KOLV_FOR_BOTH_RELEASES(pass_order_to_group_set)
KOLV_FOR_BOTH_RELEASES(prepare_group_order)
KOLV_FOR_BOTH_RELEASES(prepare_group_order_structure_case)
KOLV_FOR_BOTH_RELEASES(prepare_group_order_image_case)
KOLV_FOR_BOTH_RELEASES(prepare_group_order_group_case)
KOLV_FOR_BOTH_RELEASES(prepare_group_order_point_case)
KOLV_FOR_BOTH_RELEASES(prepare_group_order_member_case)

}  // namespace kolv
