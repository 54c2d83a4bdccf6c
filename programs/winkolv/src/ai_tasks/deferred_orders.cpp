// Orders the computer player gives its units are filed here rather than
// carried out: each waits for a countdown set by the reaction rate, orders
// filed in one pass of the computer player are staggered one behind the
// other, and a group has at most one order waiting. Every entry is written
// twice; when it falls due the two copies must agree, or the game stops on
// its error screen (error 16 with a detail number).
#include "ai_tasks/deferred_orders.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Files an order from the order globals into a table slot and later loads it back into those
// globals for execute_order. defer_computer_order finds the group, frees its waiting order and
// claims a slot; count_down_deferred_orders then ticks the slots and hands due ones to
// issue_deferred_order. The code byte in the main table alone decides whether a slot is free, so
// the shadow copy matters only when an order is issued. ESI and EDI carry the main and shadow
// entry between the routines, and EBX the group record.
inline constexpr u8 computer_side = 1;
// All seven low bits set, so XOR with a rate from 0 to 127 gives 127 minus the rate, and 0 at the
// top rate.
inline constexpr u8 sharpest_rate = 127;

bool on_side_one(CpuState& c, u32 object) {
  return (rd8(c, object + ObjectRecord::side_flags) & side_mask) == computer_side;
}

template <class L>
constexpr u32 deferred_entry(u32 index) {
  return L::deferred_order_table + index * DEFERRED_ORDER_SIZE;
}
template <class L>
constexpr u32 deferred_shadow(u32 index) {
  return L::deferred_order_shadow_table + index * DEFERRED_ORDER_SIZE;
}

}  // namespace

// Works on the order already placed in the order globals, whose object must belong to side 1.
template <class L>
void defer_computer_order(CpuState& c) {
  constexpr recomp::Routine self = L::defer_computer_order;
  recomp::function_entry(c, self);
  c.ebp = get(c, L::order_object);
  if (!on_side_one(c, c.ebp)) {
    c.eax = deferred_order_error::orderer_not_side_one;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 1));
    // The error exit never comes back in the game; should it, the order is
    // not filed.
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::group_record_of_object, return_point(self, 2));
  // Must run before the claim: it frees the group's own slot, so a group with an order waiting can
  // replace it even in a full table. Run afterwards, it could free the order just filed.
  GUEST_CALL(c, L::release_deferred_order, return_point(self, 3));
  GUEST_CALL(c, L::claim_deferred_order_entry, return_point(self, 4));
  recomp::guest_return(c);
}

// Searches the main table for a free slot and fills both copies from the order globals.
template <class L>
void claim_deferred_order_entry(CpuState& c) {
  constexpr recomp::Routine self = L::claim_deferred_order_entry;
  recomp::function_entry(c, self);
  u32 i = 0;
  for (; i < DEFERRED_ORDER_COUNT; ++i) {
    c.esi = deferred_entry<L>(i);
    c.edi = deferred_shadow<L>(i);
    // ECX counts the slots left, this one included, and reaches 0 only when the search runs out.
    c.ecx = DEFERRED_ORDER_COUNT - i;
    if (rd8(c, c.esi + DeferredOrder::code) == deferred_order_free) break;
    recomp::service_check(c);
  }
  if (i == DEFERRED_ORDER_COUNT) {
    // A full table: the order is lost without a word.
    c.esi = deferred_entry<L>(DEFERRED_ORDER_COUNT);
    c.edi = deferred_shadow<L>(DEFERRED_ORDER_COUNT);
    c.ecx = 0;
    return recomp::guest_return(c);
  }
  // The entry stores the group rather than the unit, so the order later goes to whichever unit is
  // the group's first member by then.
  c.ebp = get(c, L::order_object);
  GUEST_CALL(c, L::group_record_of_object, return_point(self, 1));
  const u8 code = get(c, L::order_code);
  const u32 point = rd32(c, L::order_point);
  const u16 third = get(c, L::order_args_z);
  // Every field that issue_deferred_order compares has to be written to both copies here, or the
  // entry will count as damaged when it falls due.
  for (const u32 entry : {c.esi, c.edi}) {
    wr32(c, entry + DeferredOrder::group, c.ebx);
    wr8(c, entry + DeferredOrder::code, code);
    wr32(c, entry + DeferredOrder::point, point);
    wr16(c, entry + DeferredOrder::third_word, third);
  }
  // The delay grows as the rate falls; the stagger puts each further order of
  // the same pass one delay behind the last.
  c.eax = u32{get(c, L::ai_rate)} ^ sharpest_rate;
  const u32 stagger = get(c, L::deferred_order_stagger);
  // At rate 100 the delay is 100 ^ 127 = 27. With the stagger at 0 the first order gets 54 and the
  // stagger becomes 27; the second gets 27 + 54 = 81. At rate 127 both terms add nothing, so
  // orders filed with no stagger get countdown 0.
  const u32 countdown = stagger + 2 * c.eax;
  wr32(c, c.esi + DeferredOrder::countdown, countdown);
  wr32(c, c.edi + DeferredOrder::countdown, countdown);
  put(c, L::deferred_order_stagger, stagger + c.eax);
  recomp::guest_return(c);
}

// One call is one tick for every waiting order.
template <class L>
void count_down_deferred_orders(CpuState& c) {
  constexpr recomp::Routine self = L::count_down_deferred_orders;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) {
    c.esi = deferred_entry<L>(i);
    c.edi = deferred_shadow<L>(i);
    c.ecx = DEFERRED_ORDER_COUNT - i;
    if (rd8(c, c.esi + DeferredOrder::code) != deferred_order_free) {
      // The shadow countdown is kept in step, but only the main one decides when the order is due,
      // and issue_deferred_order doesn't compare the two.
      wr32(c, c.edi + DeferredOrder::countdown, rd32(c, c.edi + DeferredOrder::countdown) - 1);
      const u32 left = rd32(c, c.esi + DeferredOrder::countdown) - 1;
      wr32(c, c.esi + DeferredOrder::countdown, left);
      // The order goes out when the count passes below zero, not at zero: a countdown of 54 is
      // issued on the 55th tick, and one of 0 on the first.
      if (static_cast<i32>(left) < 0) {
        GUEST_CALL(c, L::issue_deferred_order, return_point(self, 1));
        // Freed whether an order went out or not.
        wr8(c, c.esi + DeferredOrder::code, deferred_order_free);
      }
    }
    recomp::service_check(c);
  }
  c.esi = deferred_entry<L>(DEFERRED_ORDER_COUNT);
  c.edi = deferred_shadow<L>(DEFERRED_ORDER_COUNT);
  c.ecx = 0;
  recomp::guest_return(c);
}

// Takes the two copies in ESI and EDI. Fields are checked one at a time and stored in the order
// globals as they pass, so a mismatch in a later field leaves the earlier globals already changed.
template <class L>
void issue_deferred_order(CpuState& c) {
  constexpr recomp::Routine self = L::issue_deferred_order;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Every way out after the push must go through this, or the guest stack and the caller's
  // registers are left wrong.
  const auto finish = [](CpuState& cpu) {
    recomp::pop_all_registers(cpu);
    recomp::guest_return(cpu);
  };
  // A damaged entry stops the game; the error exit never returns, and
  // should it, nothing is issued.

  recomp::set_al(c, rd8(c, c.esi + DeferredOrder::code));
  if (recomp::al(c) != rd8(c, c.edi + DeferredOrder::code)) {
    c.eax = deferred_order_error::codes_differ;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 1));
    return finish(c);
  }
  put(c, L::order_code, recomp::al(c));
  c.ebx = rd32(c, c.esi + DeferredOrder::group);
  if (c.ebx != rd32(c, c.edi + DeferredOrder::group)) {
    c.eax = deferred_order_error::groups_differ;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 2));
    return finish(c);
  }
  const u8 first = rd8(c, c.ebx + GroupRecord::first_member);
  // A group that has lost its units while the order waited is no error: the order is dropped
  // quietly and the caller frees the slot.
  if (first == empty_member || rd8(c, c.ebx + GroupRecord::member_count) == 0) return finish(c);
  c.ebp = L::object_table + u32{first} * OBJECT_RECORD_SIZE;
  put(c, L::order_object, c.ebp);
  // Checked again although filing checked it, because the group's first member may have changed
  // since then.
  if (!on_side_one(c, c.ebp)) {
    c.eax = deferred_order_error::member_not_side_one;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 3));
    return finish(c);
  }
  c.eax = rd32(c, c.esi + DeferredOrder::point);
  if (c.eax != rd32(c, c.edi + DeferredOrder::point)) {
    c.eax = deferred_order_error::points_differ;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 4));
    return finish(c);
  }
  wr32(c, L::order_point, c.eax);
  recomp::set_ax(c, rd16(c, c.esi + DeferredOrder::third_word));
  if (recomp::ax(c) != rd16(c, c.edi + DeferredOrder::third_word)) {
    c.eax = deferred_order_error::third_words_differ;
    GUEST_CALL(c, L::raise_deferred_order_error, return_point(self, 5));
    return finish(c);
  }
  put(c, L::order_args_z, recomp::ax(c));
  GUEST_CALL(c, L::execute_order, return_point(self, 6));
  finish(c);
}

// Takes an object in EBP and returns its group's record in EBX, changing neither EAX nor the entry
// registers.
template <class L>
void group_record_of_object(CpuState& c) {
  recomp::function_entry(c, L::group_record_of_object);
  c.ebx = L::group_table + u32{rd8(c, c.ebp + ObjectRecord::group_index)} * GROUP_RECORD_SIZE;
  recomp::guest_return(c);
}

// Takes the group record in EBX. It stops at the first match, which is enough while a group has at
// most one order waiting. ESI is then the freed entry; with no match, ECX is 0 and ESI points just
// past the table.
template <class L>
void release_deferred_order(CpuState& c) {
  recomp::function_entry(c, L::release_deferred_order);
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) {
    c.esi = deferred_entry<L>(i);
    c.ecx = DEFERRED_ORDER_COUNT - i;
    if (rd8(c, c.esi + DeferredOrder::code) != deferred_order_free &&
        rd32(c, c.esi + DeferredOrder::group) == c.ebx) {
      wr8(c, c.esi + DeferredOrder::code, deferred_order_free);
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  c.esi = deferred_entry<L>(DEFERRED_ORDER_COUNT);
  c.ecx = 0;
  recomp::guest_return(c);
}

// Takes the group record in EAX and answers in carry, leaving the entry registers as they were.
template <class L>
void group_has_deferred_order(CpuState& c) {
  recomp::function_entry(c, L::group_has_deferred_order);
  bool found = false;
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT && !found; ++i) {
    const u32 entry = deferred_entry<L>(i);
    // The code has to be tested as well as the group, because a freed entry still holds the
    // address of its last group.
    found = rd8(c, entry + DeferredOrder::code) != deferred_order_free &&
            rd32(c, entry + DeferredOrder::group) == c.eax;
    recomp::service_check(c);
  }
  c.cf = found;
  recomp::guest_return(c);
}

// Freeing needs only the code byte of the main table; the old fields and the shadow stay until a
// claim overwrites them. The stagger is not reset here.
template <class L>
void clear_deferred_orders(CpuState& c) {
  recomp::function_entry(c, L::clear_deferred_orders);
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) {
    wr8(c, deferred_entry<L>(i) + DeferredOrder::code, deferred_order_free);
    recomp::service_check(c);
  }
  c.esi = deferred_entry<L>(DEFERRED_ORDER_COUNT);
  c.ecx = 0;
  recomp::guest_return(c);
}

// Callers load the detail number into EAX first, and it is passed on from there to the error exit.
template <class L>
void raise_deferred_order_error(CpuState& c) {
  constexpr recomp::Routine self = L::raise_deferred_order_error;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::fatal_error_exit_16, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(defer_computer_order)
KOLV_FOR_BOTH_RELEASES(claim_deferred_order_entry)
KOLV_FOR_BOTH_RELEASES(count_down_deferred_orders)
KOLV_FOR_BOTH_RELEASES(issue_deferred_order)
KOLV_FOR_BOTH_RELEASES(group_record_of_object)
KOLV_FOR_BOTH_RELEASES(release_deferred_order)
KOLV_FOR_BOTH_RELEASES(group_has_deferred_order)
KOLV_FOR_BOTH_RELEASES(clear_deferred_orders)
KOLV_FOR_BOTH_RELEASES(raise_deferred_order_error)

}  // namespace kolv
