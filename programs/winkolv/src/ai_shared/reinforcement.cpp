// Help for the territories where a unit of another side stands and side 0
// is at least as strong as side 1: a spare group from a bordering territory,
// else from any territory of no greater importance, else the withdrawal of
// the groups bound there.
#include "ai_decisions/ai_records.h"
#include "ai_shared/unit_jobs.h"
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

// How far side 1 is ahead of side 0 in a territory: the difference of the
// strength words in 16 bits, sign-extended.
i32 side_one_margin(CpuState& c, u32 region) {
  // Side 0's word comes first and side 1's follows. Strengths of 50 and 30 give -20, and a lead
  // above 32767 wraps to a negative margin.
  return static_cast<i16>(rd16(c, region + Region::side_strength + 2) - rd16(c, region + Region::side_strength));
}

}  // namespace

// Takes the source region in EDX and the destination in ESI, which stays untouched until
// order_unit_to_region reads it. The source's spare_group must already name the group to send.
template <class L>
void send_spare_group(CpuState& c) {
  constexpr recomp::Routine self = L::send_spare_group;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 group = group_record<L>(rd8(c, c.edx + Region::spare_group));
  // The group's ai_record serves as its home region. It is filled only when empty, so a group lent
  // out again keeps its first home and withdraw_region_groups can send it back there.
  if (rd32(c, group + GroupRecord::ai_record) == ai_none) wr32(c, group + GroupRecord::ai_record, c.edx);
  const u8 member = rd8(c, group + GroupRecord::first_member);
  if (member == empty_member) {
    recomp::pop_all_registers(c);
    c.cf = true;
    recomp::guest_return(c);
    return;
  }
  c.ebp = object_record<L>(member);
  // order_unit_to_region passes AX on as the order's z argument.
  c.eax = 1;
  GUEST_CALL(c, L::order_unit_to_region, return_point(self, 1));
  recomp::pop_all_registers(c);
  // Carry clear says that the group had a first member to order. Whether a free spot was found is
  // not reported.
  c.cf = false;
  recomp::guest_return(c);
}

// Takes the threatened region in ESI and hands it back unchanged. Groups bound there go home if
// their home lies elsewhere, or else get a new home, and committed groups are left alone.
template <class L>
void withdraw_region_groups(CpuState& c) {
  constexpr recomp::Routine self = L::withdraw_region_groups;
  recomp::function_entry(c, self);
  const u32 threatened = c.esi;
  // EBP and EDI step through the two tables together, so both describe the group of the same
  // index. The calls below are wrapped in full register saves because these registers and ECX
  // carry the loop.
  c.ebp = ai_group_address<L>(0);
  c.edi = L::group_table;
  c.ecx = AI_GROUP_COUNT;
  do {
    recomp::service_check(c);
    const u32 record = c.ebp;
    const u32 group = c.edi;
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    const u8 member = rd8(c, group + GroupRecord::first_member);
    if (rd8(c, record + AiGroupRecord::active) == 0 || (flags & ai_group_bound) == 0 ||
        (flags & ai_group_committed) != 0 || rd32(c, record + AiGroupRecord::region) != threatened ||
        member == empty_member) {
      // Not a group of this territory, or one without a first member.
    } else {
      const u32 unit = object_record<L>(member);
      const bool live = (rd8(c, unit + ObjectRecord::side_flags) & present_on_map) != 0;
      const u32 home = rd32(c, group + GroupRecord::ai_record);
      // A home equal to the threatened region is no place to withdraw to, so such a group is
      // treated like one without a home.
      if (home != ai_none && home != threatened) {
        // Back to the territory it came from.
        if (live) {
          recomp::push_all_registers(c);
          c.ebp = unit;
          c.esi = home;
          c.eax = 1;
          GUEST_CALL(c, L::order_unit_to_region, return_point(self, 1));
          recomp::pop_all_registers(c);
        }
      } else if (live) {
        // To the nearest other territory of its side, its new home.
        const u16 x = rd16(c, unit + ObjectRecord::x);
        const u16 y = rd16(c, unit + ObjectRecord::y);
        recomp::push_all_registers(c);
        recomp::set_ax(c, x);
        recomp::set_bx(c, y);
        GUEST_CALL(c, L::find_region_at_point, return_point(self, 2));
        // The result is copied out before the pop, which would overwrite ESI with the caller's
        // value.
        const u32 standing = c.esi;
        recomp::pop_all_registers(c);
        recomp::push_all_registers(c);
        recomp::set_ax(c, x);
        recomp::set_bx(c, y);
        // The search gets the unit's side in DL, its point in AX and BX, and the region it stands
        // in through ESI.
        recomp::set_dl(c, rd8(c, unit + ObjectRecord::side_flags) & side_mask);
        c.esi = standing;
        GUEST_CALL(c, L::find_nearest_side_region, return_point(self, 3));
        const u32 nearest = c.esi;
        recomp::pop_all_registers(c);
        // With no other territory of its side the group stays, its home
        // unchanged.
        if (nearest != ai_none) {
          // The new home is stored along with the order, so a later withdrawal from some other
          // region brings the group back here.
          wr32(c, group + GroupRecord::ai_record, nearest);
          recomp::push_all_registers(c);
          c.ebp = unit;
          c.esi = nearest;
          c.eax = 1;
          GUEST_CALL(c, L::order_unit_to_region, return_point(self, 4));
          recomp::pop_all_registers(c);
        }
      }
    }
    c.ebp += AI_GROUP_RECORD_SIZE;
    c.edi += GROUP_RECORD_SIZE;
    --c.ecx;
  } while (c.ecx != 0);
  c.esi = threatened;
  recomp::guest_return(c);
}

// Walks the unit id list and asks for help wherever a unit stands in a region its side does not
// own. Nothing removes duplicates, so a region with two such units can be handled twice.
template <class L>
void reinforce_intruded_regions(CpuState& c) {
  constexpr recomp::Routine self = L::reinforce_intruded_regions;
  recomp::function_entry(c, self);
  // The walk goes by the count, no further than the list's room.
  c.ecx = get(c, L::unit_id_list_count);
  if (c.ecx > UNIT_ID_LIST_ENTRIES) c.ecx = UNIT_ID_LIST_ENTRIES;
  c.edi = L::unit_id_list;
  while (c.ecx != 0) {
    recomp::service_check(c);
    const u32 unit = object_record<L>(rd8(c, c.edi));
    recomp::set_ax(c, rd16(c, unit + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, unit + ObjectRecord::y));
    GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
    const u32 region = c.esi;
    // Carry comes first because ESI names no region after a miss. Equal strengths count as
    // threatened: 40 against 40 asks for help, 40 against 41 does not.
    if (!c.cf && (rd8(c, unit + ObjectRecord::side_flags) & side_mask) != rd8(c, region + Region::owner) &&
        rd16(c, region + Region::side_strength) >= rd16(c, region + Region::side_strength + 2)) {
      // reinforce_region uses EDI for its candidate regions, so the list position and count must
      // be saved here.
      push32(c, c.edi);
      push32(c, c.ecx);
      GUEST_CALL(c, L::reinforce_region, return_point(self, 2));
      c.ecx = pop32(c);
      c.edi = pop32(c);
    }
    ++c.edi;
    --c.ecx;
  }
  recomp::guest_return(c);
}

// Takes the threatened region in ESI and tries three remedies in order, stopping at the first that
// clears carry: a bordering region's spare group, one from any suitable region, then withdrawal.
template <class L>
void reinforce_region(CpuState& c) {
  constexpr recomp::Routine self = L::reinforce_region;
  recomp::function_entry(c, self);
  const u32 threatened = c.esi;
  GUEST_CALL(c, L::match_unit_regions, return_point(self, 1));
  const u32 count = get(c, L::bordering_region_count);
  // A region without neighbours gets neither the wider search nor the withdrawal.
  if (count == 0) {
    recomp::guest_return(c);
    return;
  }
  // Doubles as the marker for no donor found, as a region cannot be its own donor.
  u32 best = threatened;
  i32 best_margin = side_one_margin(c, threatened);
  // The walk goes by the count, no further than the list's room.
  for (u32 k = 0; k < count && k < BORDERING_REGION_ROOM; ++k) {
    recomp::service_check(c);
    const u32 region = rd32(c, L::bordering_region_list + 4 * k);
    if (rd16(c, region + Region::side_strength + 2) == 0) continue;
    const i32 margin = side_one_margin(c, region);
    // A donor must be at least as far ahead as the threatened region and the best so far. From a
    // threatened margin of -20, a neighbour at -25 is passed over and one at -5 is accepted; on a
    // tie the later one wins.
    if (margin < best_margin) continue;
    c.edi = region;
    GUEST_CALL(c, L::pick_spare_group, return_point(self, 2));
    // The bar rises only when a spare group exists, so a strong neighbour with none to give does
    // not shut out weaker ones.
    if (!c.cf) {
      best = region;
      best_margin = margin;
    }
  }
  c.esi = threatened;
  if (best != threatened) {
    c.edx = best;
    GUEST_CALL(c, L::send_spare_group, return_point(self, 3));
    if (!c.cf) {
      recomp::guest_return(c);
      return;
    }
  }
  GUEST_CALL(c, L::reinforce_from_any_region, return_point(self, 4));
  if (!c.cf) {
    recomp::guest_return(c);
    return;
  }
  GUEST_CALL(c, L::withdraw_region_groups, return_point(self, 5));
  c.esi = threatened;
  recomp::guest_return(c);
}

// Finds candidate regions through the groups bound to them, not through the region table, so a
// region with several groups may be weighed more than once. Only carry comes back, set when no
// group was sent.
template <class L>
void reinforce_from_any_region(CpuState& c) {
  constexpr recomp::Routine self = L::reinforce_from_any_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 threatened = c.esi;
  // The byte is signed, so 0xFF ranks as -1, below 0.
  const i8 importance = static_cast<i8>(rd8(c, threatened + Region::threat));
  u32 best = ai_none;
  i32 best_margin = side_one_margin(c, threatened);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    recomp::service_check(c);
    const u32 record = ai_group_address<L>(i);
    const u32 region = rd32(c, record + AiGroupRecord::region);
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    if (rd8(c, record + AiGroupRecord::active) == 0 || region == threatened || region == ai_none ||
        (flags & ai_group_bound) == 0 || (flags & ai_group_committed) != 0)
      continue;
    if (static_cast<i8>(rd8(c, region + Region::threat)) > importance) continue;
    const i32 margin = side_one_margin(c, region);
    // Stricter than the search among neighbours: side 1 may not be behind in the donor at all. A
    // region at -5 could help as a neighbour but is refused here, even if the threatened one
    // stands at -20.
    if (margin < 0 || margin < best_margin) continue;
    c.edi = region;
    GUEST_CALL(c, L::pick_spare_group, return_point(self, 1));
    if (!c.cf) {
      best = region;
      best_margin = margin;
    }
  }
  if (best == ai_none) {
    recomp::pop_all_registers(c);
    c.cf = true;
    recomp::guest_return(c);
    return;
  }
  c.edx = best;
  c.esi = threatened;
  GUEST_CALL(c, L::send_spare_group, return_point(self, 2));
  // Saved across the register restore so that reinforce_region learns whether to fall back on
  // withdrawal.
  const bool carry = c.cf;
  recomp::pop_all_registers(c);
  c.cf = carry;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(send_spare_group)
KOLV_FOR_BOTH_RELEASES(withdraw_region_groups)
KOLV_FOR_BOTH_RELEASES(reinforce_intruded_regions)
KOLV_FOR_BOTH_RELEASES(reinforce_region)
KOLV_FOR_BOTH_RELEASES(reinforce_from_any_region)

}  // namespace kolv
