// The computer player's errands to map items and structures: the search of a
// territory for a structure in use or a map item of the kinds its units
// fetch, the sending of one unit of a group to such an item, and the orders
// a unit is given at a structure.
#include "ai_decisions/region_errands.h"
#include "ai_decisions/upkeep.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Byte offsets into a structure type record. The two unsigned bytes there are added to a
// structure's own x and y to give the point a unit is sent to.
inline constexpr u32 approach_x = 50;  // of the structure's type record
inline constexpr u32 approach_y = 51;

// These are bits, not alternatives: one search can set both, giving 3 when the region holds a
// structure and an item.
inline constexpr u8 found_structure = 1;
inline constexpr u8 found_item = 2;

// Pops in the order listed, so a caller must name the registers in the reverse of its push list.
// The carry flag of a preceding call is still read after these pops, so nothing here may disturb
// it.
void pop_registers(CpuState& c, std::initializer_list<u32 CpuState::*> registers) {
  for (u32 CpuState::*r : registers) c.*r = pop32(c);
}
void push_registers(CpuState& c, std::initializer_list<u32 CpuState::*> registers) {
  for (u32 CpuState::*r : registers) push32(c, c.*r);
}

}  // namespace

// Takes the region in esi and runs two scans, structures first and then map items, each stopping
// at its first match. It answers with CF set if either matched, the found bits in al, the index in
// ah and the record in ebp. With CF clear, ah and ebp hold whatever an earlier search left,
// because only the flags are reset at the start.
template <class L>
void find_structure_or_item_in_region(CpuState& c) {
  constexpr recomp::Routine self = L::find_structure_or_item_in_region;
  recomp::function_entry(c, self);
  c.ebp = L::structure_records;
  recomp::set_cl(c, STRUCTURE_COUNT);
  recomp::set_dh(c, 0);
  put(c, L::region_find_flags, 0);
  do {
    // A slot counts only if it is not free, its active word is nonzero and its ai_skip byte is not
    // 1. The position lookup is made only for slots that pass all three.
    if (rd8(c, c.ebp + StructureRecord::type_index) != free_structure && rd16(c, c.ebp + StructureRecord::active) != 0 &&
        rd8(c, c.ebp + StructureRecord::ai_skip) != 1) {
      recomp::set_ax(c, rd16(c, c.ebp + StructureRecord::x));
      recomp::set_bx(c, rd16(c, c.ebp + StructureRecord::y));
      push_registers(c, {&CpuState::ebp, &CpuState::esi, &CpuState::ecx, &CpuState::edx});
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
      // The lookup answers in esi, which also holds the wanted region. The answer has to move to
      // eax before the pops bring the wanted region back for the comparison.
      c.eax = c.esi;
      pop_registers(c, {&CpuState::edx, &CpuState::ecx, &CpuState::esi, &CpuState::ebp});
      if (!c.cf && c.eax == c.esi) {
        put(c, L::region_find_flags, get(c, L::region_find_flags) | found_structure);
        put(c, L::region_find_index, recomp::dh(c));
        put(c, L::region_find_record, c.ebp);
        break;
      }
    }
    c.ebp += STRUCTURE_RECORD_SIZE;
    recomp::set_dh(c, recomp::dh(c) + 1);
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);

  // The item scan runs even when a structure was found, and it restarts the index in dh from 0
  // because that index now counts map items.
  c.ebp = L::map_item_records;
  recomp::set_cl(c, MAP_ITEM_COUNT);
  recomp::set_dh(c, 0);
  do {
    recomp::set_ax(c, rd16(c, c.ebp + MapItem::x));
    // Items whose x is zero or negative as a signed word are passed over, as are those with a null
    // descriptor. The descriptor is loaded inside the condition because the kind test below needs
    // it in ebx.
    if (static_cast<int16_t>(c.eax) > 0 && (c.ebx = rd32(c, c.ebp + MapItem::descriptor)) != 0) {
      // Turns the descriptor's address into an offset from the image entry table, the form in
      // which ERRAND_ITEM_OFFSETS lists the kinds.
      c.ebx -= L::image_entry_table;
      bool fetched = false;
      for (u32 kind : ERRAND_ITEM_OFFSETS) {
        if (c.ebx == kind) {
          fetched = true;
          break;
        }
      }
      if (fetched) {
        recomp::set_bx(c, rd16(c, c.ebp + MapItem::y));
        push_registers(c, {&CpuState::ebp, &CpuState::esi, &CpuState::ecx, &CpuState::edx});
        GUEST_CALL(c, L::find_region_at_point, return_point(self, 2));
        c.eax = c.esi;
        pop_registers(c, {&CpuState::edx, &CpuState::ecx, &CpuState::esi, &CpuState::ebp});
        if (!c.cf && c.eax == c.esi) {
          // The flag is added to the structure's, but index and record are overwritten. With both
          // found, al is 3 and ebp is the item, which lets the errand code read the record as a
          // MapItem.
          put(c, L::region_find_flags, get(c, L::region_find_flags) | found_item);
          put(c, L::region_find_index, recomp::dh(c));
          put(c, L::region_find_record, c.ebp);
          break;
        }
      }
    }
    recomp::set_dh(c, recomp::dh(c) + 1);
    c.ebp += MAP_ITEM_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);

  recomp::set_al(c, get(c, L::region_find_flags));
  recomp::set_ah(c, get(c, L::region_find_index));
  c.ebp = get(c, L::region_find_record);
  recomp::set_logic_flags(c, recomp::al(c), 1);
  // CF is written after the logic flags because setting those would otherwise decide it. Callers
  // branch on CF before they look at al.
  c.cf = recomp::al(c) != 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_structure_or_item_in_region)

namespace {

// The common end of the item errand and the structure handler call: nothing
// was ordered.
void return_no_order(CpuState& c) {
  c.cf = false;
  recomp::guest_return(c);
}

// The value unwound means a guest call inside the tests did not come back normally. The caller
// must then leave at once, without the guest return that no_order makes.
enum class Errand { go_on, no_order, unwound };

// The tests of the item errand up to the order.
template <class L>
[[nodiscard]] Errand item_errand_allowed(CpuState& c, recomp::Routine self) {
  // Expects the unit in ebp and the group in esi. When the answer is go_on, edx holds the group,
  // esi its region and edi the found item, and the code after the tests relies on all three.
  const u32 unit = c.ebp;
  if (rd8(c, unit + ObjectRecord::mode) == 2) return Errand::no_order;
  if (rd8(c, c.esi + AiGroupRecord::active) == 0) return Errand::no_order;
  if (rd8(c, c.esi + AiGroupRecord::state) == AiGroupState::fetching_item) return Errand::no_order;
  // Other groups fetching an item in this region give it up while their
  // lead units stand idle or move.
  for (;;) {
    recomp::set_al(c, AiGroupState::fetching_item);
    c.ebx = rd32(c, c.esi + AiGroupRecord::region);
    GUEST_CALL_OR(c, L::find_ai_group_by_state, return_point(self, 1), Errand::unwound);
    if (!c.cf) break;
    c.ebx = c.eax;
    GUEST_CALL_OR(c, L::ai_record_unit_on_side_one, return_point(self, 2), Errand::unwound);
    // One fetching group without a usable lead unit, or with a lead unit in a mode other than 1 or
    // 2, refuses the whole errand. Groups already set idle by earlier passes stay that way.
    if (c.cf) return Errand::no_order;
    const u8 mode = rd8(c, c.eax + ObjectRecord::mode);
    if (mode != 2 && mode != 1) return Errand::no_order;
    // Leaving the fetching state is what lets the loop end: the next search by state no longer
    // matches this group.
    wr8(c, c.ebx + AiGroupRecord::state, AiGroupState::idle);
    wr32(c, c.ebx + AiGroupRecord::post_region, 0xFFFFFFFFu);
    wr32(c, c.ebx + AiGroupRecord::claim, 0xFFFFFFFFu);
    recomp::service_check(c);
  }
  const u8 state = rd8(c, c.esi + AiGroupRecord::state);
  // A holding or idle group may send its only unit. In any other state the group needs at least
  // two members, so that one remains after the split. The count is compared as signed, so 128 or
  // more also refuses.
  if (state != AiGroupState::holding && state != AiGroupState::idle) {
    c.eax = c.esi;
    GUEST_CALL_OR(c, L::ai_record_to_unit_record, return_point(self, 3), Errand::unwound);
    if (static_cast<int8_t>(rd8(c, c.eax + GroupRecord::member_count)) <= 1) return Errand::no_order;
  }
  const u8 flags = rd8(c, c.esi + AiGroupRecord::flags);
  if ((flags & ai_group_errand) != 0) return Errand::no_order;
  if ((flags & ai_group_bound) == 0) return Errand::no_order;
  // The group moves to edx because the search below wants the region in esi.
  c.edx = c.esi;
  c.esi = rd32(c, c.edx + AiGroupRecord::region);
  if ((rd8(c, c.esi + Region::flags24) & region_items_allowed) == 0) return Errand::no_order;
  if (rd8(c, c.esi + Region::owner) != 1) return Errand::no_order;

  push_registers(c, {&CpuState::ebp, &CpuState::esi, &CpuState::edx});
  GUEST_CALL_OR(c, L::find_structure_or_item_in_region, return_point(self, 4), Errand::unwound);
  // The search returns its record in ebp, where the unit is kept, so it is copied to edi before
  // the pops restore the unit.
  c.edi = c.ebp;
  pop_registers(c, {&CpuState::edx, &CpuState::esi, &CpuState::ebp});
  if (!c.cf) return Errand::no_order;
  const u8 found = recomp::al(c);
  const u8 unit_mode = rd8(c, unit + ObjectRecord::mode);
  // Together with the next test, this lets the errand go on only if an item was found and the unit
  // is not in mode 1. For example, al = 1 (structure only) refuses, while al = 3 with the unit in
  // mode 0 goes on to the item.
  if ((found & found_structure) != 0 && (unit_mode == 1 || (found & found_item) == 0)) return Errand::no_order;
  if (unit_mode == 1) return Errand::no_order;
  // An item with mark bit 0 set needs a nonzero group sum, unless the unit is in mode 3.
  if ((rd8(c, c.edi + MapItem::marks) & 1) != 0 && unit_mode != 3) {
    GUEST_CALL_OR(c, L::sum_group_member_values, return_point(self, 5), Errand::unwound);
    if (c.eax == 0) return Errand::no_order;
  }
  return Errand::go_on;
}

// The item errand and the structure handler call: one stretch of the game's
// code with two entries.
template <class L>
void item_errand_body(CpuState& c, u32 entry) {
  constexpr recomp::Routine self = L::send_unit_to_region_item;
  if constexpr (L::is_dos) {
    // The handler entry expects the structure in edi and the group in edx. The type index selects
    // a 4-byte address from the table, so type 3 reads the entry at byte 12.
    if (entry == Dos::run_structure_order_handler.address) {
      constexpr recomp::Routine handler_self = Dos::run_structure_order_handler;
      c.eax = rd8(c, c.edi + StructureRecord::type_index);
      push32(c, c.edx);
      const u32 handler = rd32(c, Dos::structure_order_handlers + 4 * c.eax);
      GUEST_CALL_INDIRECT(c, handler, return_point(handler_self, 1));
      c.edx = pop32(c);
      // The carry sense flips here: a handler sets CF to refuse, while this routine sets CF to say
      // that an order was given. The errand flag written next makes the item tests turn this group
      // down later.
      if (c.cf) return return_no_order(c);
      wr8(c, c.edx + AiGroupRecord::flags, rd8(c, c.edx + AiGroupRecord::flags) | ai_group_errand);
      c.cf = true;
      recomp::guest_return(c);
      return;
    }
  }
  switch (item_errand_allowed<L>(c, self)) {
    case Errand::unwound: return;
    case Errand::no_order: return return_no_order(c);
    case Errand::go_on: break;
  }
  // The group's last listed member goes on its own errand.
  c.eax = L::group_table + GROUP_RECORD_SIZE * rd8(c, c.ebp + ObjectRecord::group_index);
  recomp::set_cl(c, 1);
  push_registers(c, {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp});
  GUEST_CALL(c, L::split_unit_from_group, return_point(self, 6));
  pop_registers(c, {&CpuState::ebp, &CpuState::edi, &CpuState::esi, &CpuState::edx, &CpuState::ecx, &CpuState::ebx});
  // The split unit comes back in eax, which is deliberately not among the saved registers. If the
  // split reports CF, the original unit goes itself.
  if (c.cf) c.eax = c.ebp;

  // The caller's unit is kept on the stack while ebp stands for the unit being sent; the matching
  // pop is just before the return.
  push32(c, c.ebp);
  c.ebp = c.eax;
  recomp::set_ax(c, rd16(c, c.edi + MapItem::x));
  recomp::set_bx(c, rd16(c, c.edi + MapItem::y));
  // The order's parameters travel in shared globals, so all five must be written before
  // submit_order is called.
  put(c, L::order_args_x, static_cast<u16>(c.eax));
  put(c, L::order_args_y, static_cast<u16>(c.ebx));
  put(c, L::order_object, c.ebp);
  put(c, L::order_code, 1);
  put(c, L::order_args_z, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 7));
  recomp::pop_all_registers(c);

  recomp::push_all_registers(c);
  GUEST_CALL(c, L::get_ai_unit_record, return_point(self, 8));
  if (!c.cf) {
    const u32 record = c.eax;
    wr8(c, record + AiGroupRecord::flags, rd8(c, record + AiGroupRecord::flags) | ai_group_errand);
    wr8(c, record + AiGroupRecord::state, AiGroupState::fetching_item);
    // The record in eax and the unit in ebp are saved because the region lookup answers in esi and
    // may change the others. The region looked up is the one where the unit stands now, not the
    // item's position.
    push32(c, c.eax);
    recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
    push32(c, c.ebp);
    GUEST_CALL(c, L::find_region_at_point, return_point(self, 9));
    c.ebp = pop32(c);
    c.eax = pop32(c);
    wr32(c, c.eax + AiGroupRecord::post_region, c.esi);
    wr8(c, c.eax + AiGroupRecord::flags, rd8(c, c.eax + AiGroupRecord::flags) | ai_group_bound | ai_group_committed);
  }
  recomp::pop_all_registers(c);
  c.ebp = pop32(c);
  // CF reports the submitted order, even if no AI record was found for the unit and the marking
  // above was skipped.
  c.cf = true;
  recomp::guest_return(c);
}

}  // namespace

// Takes the unit in ebp and its group in esi, and returns CF set if a unit was sent. With CF clear
// no order was given, though other groups may have been taken off their errands.
template <class L>
void send_unit_to_region_item(CpuState& c) {
  recomp::function_entry(c, L::send_unit_to_region_item);
  item_errand_body<L>(c, L::send_unit_to_region_item.address);
}

KOLV_FOR_BOTH_RELEASES(send_unit_to_region_item)

void run_structure_order_handler(CpuState& c) {
  recomp::function_entry(c, Dos::run_structure_order_handler);
  item_errand_body<Dos>(c, Dos::run_structure_order_handler.address);
}

// Walks the AI group records and the group table in step, so the same index must mean the same
// group in both. Each ready and committed group standing in a region owned by side 1 first tries
// an item errand, and is pushed towards the next region only if that gave no order.
void assign_groups_in_own_regions(CpuState& c) {
  constexpr recomp::Routine self = Dos::assign_groups_in_own_regions;
  recomp::function_entry(c, self);
  c.esi = Dos::ai_group_records;
  c.edx = Dos::group_table;
  recomp::set_cl(c, AI_GROUP_COUNT);
  do {
    const u8 flags = rd8(c, c.esi + AiGroupRecord::flags);
    const u8 member = rd8(c, c.edx + GroupRecord::first_member);
    // A first member of 255 means the group has no unit, so it must be ruled out before the number
    // is used to index the object table.
    if (rd8(c, c.esi + AiGroupRecord::active) != 0 && (flags & ai_group_ready) != 0 && (flags & ai_group_committed) != 0 &&
        member != 255) {
      c.ebp = Dos::object_table + OBJECT_RECORD_SIZE * member;
      push_registers(c, {&CpuState::esi, &CpuState::edx, &CpuState::ecx, &CpuState::ebp});
      GUEST_CALL(c, Dos::region_of_ready_group, return_point(self, 1));
      pop_registers(c, {&CpuState::ebp, &CpuState::ecx, &CpuState::edx, &CpuState::esi});
      if (!c.cf && rd8(c, c.eax + Region::owner) == 1) {
        // The walk's registers are pushed twice, seven values in all. The first pop takes four,
        // giving the advance call the same inputs; the second takes the other three, restoring the
        // walk whether or not that call was made. ebp needs no second copy because it is computed
        // afresh for each group.
        push_registers(c, {&CpuState::esi, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::ecx,
                           &CpuState::edx, &CpuState::ebp});
        GUEST_CALL(c, Dos::send_unit_to_region_item, return_point(self, 2));
        pop_registers(c, {&CpuState::ebp, &CpuState::edx, &CpuState::ecx, &CpuState::esi});
        if (!c.cf) GUEST_CALL(c, Dos::advance_unit_to_next_region, return_point(self, 3));
        pop_registers(c, {&CpuState::edx, &CpuState::ecx, &CpuState::esi});
      }
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    c.edx += GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

namespace {

// The structure orders' shared draw: the first continuation with a chance of
// (ai_rate + 1) / 128, else the second. The continuation returns to the
// entry's caller.
template <class L>
void choose_between(CpuState& c, recomp::Routine self, u32 first, u32 second) {
  // The view rectangle serves as scratch space for the two addresses, and they are read back only
  // after the random draw.
  wr32(c, L::view_rectangle + 0, first);
  wr32(c, L::view_rectangle + 4, second);
  push_registers(c, {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp});
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  pop_registers(c, {&CpuState::ebp, &CpuState::edi, &CpuState::esi, &CpuState::edx, &CpuState::ecx, &CpuState::ebx});
  // Clearing bit 7 leaves a draw of 0 to 127. With a rate of 31, draws 0 to 31 take the first
  // branch, 32 of 128 or a quarter. The comparison is signed, so a rate of 128 or more counts as
  // negative and always takes the second.
  c.eax &= ~0x80u;
  const u8 rate = get(c, L::ai_rate);
  recomp::set_compare_flags(c, recomp::al(c), rate, 1);
  const bool first_branch = static_cast<int8_t>(recomp::al(c)) <= static_cast<int8_t>(rate);
  return recomp::call_guest_address(c, rd32(c, L::view_rectangle + (first_branch ? 0 : 4)));
}

template <class L>
bool unit_in_mode_one(CpuState& c) {
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  recomp::set_compare_flags(c, mode, 1, 1);
  return mode == 1;
}

}  // namespace

// A higher ai_rate favours send_unit_to_structure here. At 127 the approach order is never drawn.
template <class L>
void choose_structure_order_0(CpuState& c) {
  recomp::function_entry(c, L::choose_structure_order_0);
  choose_between<L>(c, L::choose_structure_order_0, L::send_unit_to_structure.address,
                    L::order_unit_to_structure_approach.address);
}

// The same pair as choose_structure_order_0 in the opposite order, so a higher ai_rate favours the
// approach order.
template <class L>
void choose_structure_order_1(CpuState& c) {
  recomp::function_entry(c, L::choose_structure_order_1);
  choose_between<L>(c, L::choose_structure_order_1, L::order_unit_to_structure_approach.address,
                    L::send_unit_to_structure.address);
}

// Like choose_structure_order_0, except that a unit in mode 1 is refused where another would get
// the approach order.
template <class L>
void choose_structure_order_2(CpuState& c) {
  recomp::function_entry(c, L::choose_structure_order_2);
  const bool mode_one = unit_in_mode_one<L>(c);
  choose_between<L>(c, L::choose_structure_order_2, L::send_unit_to_structure.address,
                    mode_one ? L::refuse_structure_order.address : L::order_unit_to_structure_approach.address);
}

namespace {

// Shared by orders 3 and 4. Each passes its own routine because the return point of the random
// call is derived from it.
template <class L>
void choose_late_structure_order(CpuState& c, recomp::Routine self) {
  if (unit_in_mode_one<L>(c))
    choose_between<L>(c, self, L::send_unit_to_structure.address, L::refuse_structure_order.address);
  else
    choose_between<L>(c, self, L::order_unit_to_structure_approach.address, L::send_unit_to_structure.address);
}

}  // namespace

template <class L>
void choose_structure_order_3(CpuState& c) {
  recomp::function_entry(c, L::choose_structure_order_3);
  choose_late_structure_order<L>(c, L::choose_structure_order_3);
}

template <class L>
void choose_structure_order_4(CpuState& c) {
  recomp::function_entry(c, L::choose_structure_order_4);
  choose_late_structure_order<L>(c, L::choose_structure_order_4);
}

// The set CF makes run_structure_order_handler report no order and leave the group's errand flag
// alone.
template <class L>
void refuse_structure_order(CpuState& c) {
  recomp::function_entry(c, L::refuse_structure_order);
  c.cf = true;
  recomp::guest_return(c);
}

// Sends the unit in ebp to the structure in edi, at the structure's position plus its type's
// offsets: x 400 with an offset of 24 gives 424. CF clear means ordered, the opposite of the item
// errand's answer.
template <class L>
void order_unit_to_structure_approach(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_structure_approach;
  recomp::function_entry(c, self);
  // Only the low 16 bits of eax are replaced, yet the full register is added to the table address
  // next, so the upper half must already be zero on entry.
  recomp::set_ax(c, STRUCTURE_TYPE_RECORD_SIZE * rd8(c, c.edi + StructureRecord::type_index));
  c.edx = L::structure_type_table + c.eax;
  c.eax = rd8(c, c.edx + approach_x);
  recomp::set_bx(c, rd8(c, c.edx + approach_y));
  recomp::set_ax(c, c.eax + rd16(c, c.edi + StructureRecord::x));
  recomp::set_bx(c, c.ebx + rd16(c, c.edi + StructureRecord::y));
  put(c, L::order_object, c.ebp);
  put(c, L::order_code, 1);
  put(c, L::order_args_z, 1);
  put(c, L::order_args_x, static_cast<u16>(c.eax));
  put(c, L::order_args_y, static_cast<u16>(c.ebx));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 1));
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(choose_structure_order_0)
KOLV_FOR_BOTH_RELEASES(choose_structure_order_1)
KOLV_FOR_BOTH_RELEASES(choose_structure_order_2)
KOLV_FOR_BOTH_RELEASES(choose_structure_order_3)
KOLV_FOR_BOTH_RELEASES(choose_structure_order_4)
KOLV_FOR_BOTH_RELEASES(refuse_structure_order)
KOLV_FOR_BOTH_RELEASES(order_unit_to_structure_approach)

}  // namespace kolv
