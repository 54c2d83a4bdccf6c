// The share of a territory's worth that side 1's free strength pays for,
// the strength already tied to a territory, and the posting and release of
// the groups that hold side 1's territories.
#include "ai_decisions/region_holding.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// The last three pops of the share and its return.
void pop_share_tail(CpuState& c) {
  // These pops undo the first three pushes of percent_share in reverse order, so the stack must
  // hold EDX, ECX and EBX on top. EAX passes through untouched as the result.
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// From the holder-strength test on: EAX = the budget, EBX = the territory.
template <class L>
void dispatch_from_budget(CpuState& c) {
  constexpr recomp::Routine self = L::dispatch_region_holders;
  // EDX comes back as the strength already counted for the territory. Anything but zero ends the
  // dispatch, so a territory that has holders is not topped up.
  GUEST_CALL(c, L::sum_region_holder_strength, recomp::return_point(self, 2));
  if (c.edx != 0) return recomp::guest_return(c);
  c.esi = L::ai_group_records;
  // Writing CX loads the record count into CL and clears CH, which from here on counts the groups
  // sent.
  recomp::set_cx(c, AI_GROUP_COUNT);
  do {
    const u32 record = c.esi;
    // Only an idle group whose own region is this territory qualifies, and both flag bits must be
    // set. Posting it changes its state, so it cannot be picked twice.
    const bool candidate = rd8(c, record + AiGroupRecord::active) != 0 && rd32(c, record + AiGroupRecord::region) == c.ebx &&
                           (rd8(c, record + AiGroupRecord::flags) & 0x08) != 0 &&
                           (rd8(c, record + AiGroupRecord::flags) & 0x10) != 0 &&
                           rd8(c, record + AiGroupRecord::state) == AiGroupState::idle;
    if (candidate) {
      const u32 strength = rd32(c, record + AiGroupRecord::strength);
      // The first candidate goes whatever its strength. A later one that would take the budget
      // below zero is still sent, but ends the walk. With a budget of 700 and three groups of 300,
      // the budget falls to 400, then 100, and the third group goes last because 100 - 300 is
      // negative.
      if (recomp::ch(c) != 0) {
        c.edx = c.eax - strength;
        if (static_cast<i32>(c.edx) < 0) {
          GUEST_CALL(c, L::order_group_to_hold_region, recomp::return_point(self, 3));
          return recomp::guest_return(c);
        }
      }
      GUEST_CALL(c, L::order_group_to_hold_region, recomp::return_point(self, 4));
      recomp::set_ch(c, recomp::ch(c) + 1u);
      c.eax -= strength;
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

}  // namespace

// Takes a territory in EAX and returns in EAX its worth scaled by the free percentage. With 30
// committed, 70 free and a worth of 1000, 3000 / 100 gives 30, 100 - 30 leaves 70, and the result
// is 700. The other general registers are restored, which the loops of the callers rely on.
template <class L>
void percent_share(CpuState& c) {
  recomp::function_entry(c, L::percent_share);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp, c.eax}) push32(c, r);
  const u32 committed = static_cast<u32>(recomp::get(c, L::ai_share_committed));
  const u32 free = static_cast<u32>(recomp::get(c, L::ai_share_free));
  c.eax = committed * 100u;
  // EDX is the upper half of the dividend: a copy of EAX's sign, so zero while the product stays
  // below 0x80000000.
  c.edx = (c.eax & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0;
  c.ebx = committed + free;
  // With nothing committed and nothing free, the divisor 1 avoids a division by zero. The quotient
  // is then 0 and the whole worth is returned.
  if (c.ebx == 0) c.ebx = 1;
  recomp::divide_u32(c, c.ebx);
  c.edx = 100u - c.eax;
  // EAX was pushed last, so this pop yields the caller's territory pointer.
  c.eax = rd32(c, pop32(c) + Region::worth);
  // The full 64-bit product goes into EDX:EAX, so a large worth is not cut off before the division
  // by 100.
  const u64 product = u64{c.eax} * c.edx;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  c.ebx = 100;
  recomp::divide_u32(c, c.ebx);
  c.ebp = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  pop_share_tail(c);
}

// Entered with the result in EAX and only the last three saved registers left on the stack.
void percent_share_tail(CpuState& c) {
  recomp::function_entry(c, Dos::percent_share_tail);
  pop_share_tail(c);
}

// Returns the sum in EDX, which is why EDX is the one register changed here that is not saved.
template <class L>
void sum_region_holder_strength(CpuState& c) {
  constexpr recomp::Routine self = L::sum_region_holder_strength;
  recomp::function_entry(c, self);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.esi, c.edi, c.ebp}) push32(c, r);
  c.edx = 0;
  c.esi = L::ai_group_records;
  recomp::set_cl(c, AI_GROUP_COUNT);
  do {
    const u32 record = c.esi;
    if (rd8(c, record + AiGroupRecord::active) != 0) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, recomp::return_point(self, 1));
      if (!c.cf) {
        const u8 flags = rd8(c, c.esi + AiGroupRecord::flags);
        // A unit in mode 2 counts whatever its group's post. Any other counts only if its group is
        // holding this very territory with both flag bits set.
        const bool counts = rd8(c, c.eax + ObjectRecord::mode) == 2 ||
                            ((flags & 0x10) != 0 && (flags & 0x08) != 0 &&
                             rd8(c, c.esi + AiGroupRecord::state) == AiGroupState::holding &&
                             rd32(c, c.esi + AiGroupRecord::post_region) == c.ebx);
        if (counts) c.edx += rd32(c, c.esi + AiGroupRecord::strength);
      }
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  // The flags are left as a count reaching zero leaves them; the pops do not alter them.
  c.zf = 1;
  c.sf = 0;
  c.of = 0;
  c.ebp = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

// Expects the group record in ESI and the territory in EBX. The state and post written here are
// what sum_region_holder_strength later recognises as a holder.
template <class L>
void order_group_to_hold_region(CpuState& c) {
  constexpr recomp::Routine self = L::order_group_to_hold_region;
  recomp::function_entry(c, self);
  wr8(c, c.esi + AiGroupRecord::state, AiGroupState::holding);
  wr32(c, c.esi + AiGroupRecord::post_region, c.ebx);
  wr32(c, c.esi + AiGroupRecord::claim, 0xFFFFFFFFu);
  // The calls below need EAX, EBP and ESI for themselves, while dispatch_from_budget keeps its
  // budget, count and record pointer in registers across this routine.
  recomp::push_all_registers(c);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, recomp::return_point(self, 1));
  c.ebp = c.eax;
  c.esi = c.ebx;
  c.eax = 0;
  GUEST_CALL(c, L::order_unit_to_region, recomp::return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void dispatch_region_holders(CpuState& c) {
  constexpr recomp::Routine self = L::dispatch_region_holders;
  recomp::function_entry(c, self);
  // This gate looks at the raw worth, before any share is taken; a territory worth 499 gets no
  // holders.
  if (rd32(c, c.eax + Region::worth) < HOLD_WORTH_MINIMUM) return recomp::guest_return(c);
  c.ebx = c.eax;
  GUEST_CALL(c, L::percent_share, recomp::return_point(self, 1));
  if (c.eax == 0) return recomp::guest_return(c);
  dispatch_from_budget<L>(c);
}

// Skips both the worth test and the share, so EAX must already be the budget and EBX the
// territory.
void dispatch_region_holders_from_budget(CpuState& c) {
  recomp::function_entry(c, Dos::dispatch_region_holders_from_budget);
  dispatch_from_budget<Dos>(c);
}

template <class L>
void review_held_regions(CpuState& c) {
  constexpr recomp::Routine self = L::review_held_regions;
  recomp::function_entry(c, self);
  c.esi = L::ai_group_records;
  recomp::set_cl(c, AI_GROUP_COUNT);
  do {
    const u32 record = c.esi;
    if (ai_group_takes_part(c, record) &&
        rd8(c, record + AiGroupRecord::state) == AiGroupState::holding) {
      c.ebx = rd32(c, record + AiGroupRecord::post_region);
      bool keep = false;
      if (rd8(c, c.ebx + Region::owner) == 1) {
        c.eax = c.ebx;
        GUEST_CALL(c, L::percent_share, recomp::return_point(self, 1));
        // Here the share, not the raw worth, must reach 500. A worth of 600 at 70 percent gives
        // 420, and the group is released.
        keep = c.eax >= HOLD_WORTH_MINIMUM;
      }
      if (!keep) {
        // Release only resets the record and gives the unit no order. Being idle again, the group
        // can be picked by a later dispatch.
        wr8(c, c.esi + AiGroupRecord::state, AiGroupState::idle);
        wr32(c, c.esi + AiGroupRecord::post_region, 0xFFFFFFFFu);
      }
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(percent_share)
KOLV_FOR_BOTH_RELEASES(sum_region_holder_strength)
KOLV_FOR_BOTH_RELEASES(order_group_to_hold_region)
KOLV_FOR_BOTH_RELEASES(dispatch_region_holders)
KOLV_FOR_BOTH_RELEASES(review_held_regions)

}  // namespace kolv
